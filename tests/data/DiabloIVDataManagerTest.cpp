#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AltarFile.h"
#include "DataManagerHarness.h"
#include "ReadFile.h"
#include "SilentListener.h"
#include "WorldEventSnapshot.h"

namespace data {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

constexpr const char* kFirstDocument =
    R"({"helltideStatus":true,"helltideLeftTime":3600000,"legionStatus":false,"legionLeftTime":125000,)"
    R"("worldBossStatus":0,"worldBossLeftTime":3600000,"worldBossLocation":"x"})";
constexpr const char* kAltarText = R"({"altars":[{"name":"Ked Bardu","x":1,"y":2}]})";

class DiabloIVDataManagerTest : public DataManagerHarness {
 protected:
  DiabloIVDataManagerTest() {
    std::setlocale(LC_ALL, "C.UTF-8");
    server_.Answer(kPollPath, 200, kFirstDocument);
    server_.Answer(kPositionPath, 200, testing_support::AltarFile(kAltarText));
    StartServer();
  }

  DiabloIVDataManager& Start(std::shared_ptr<os::Clock> clock, bool visible = true) {
    return DataManagerHarness::Start(std::move(clock), visible, testing_support::kTestAltarKey,
                                     testing_support::kTestAltarIv);
  }
};

TEST_F(DiabloIVDataManagerTest, ResolvesTheApiHostButDoesNotPollWhileTargetIsHidden) {
  auto clock = std::make_shared<testing_support::ManualClock>();
  auto& manager = Start(clock, false);
  EXPECT_TRUE(WaitFor([&] { return manager.GetApiHostAddress() == "127.0.0.1"; }));
  for (int second = 0; second < 5; ++second) {
    ASSERT_TRUE(clock->AdvanceToNextSleep(1000ms));
  }
  EXPECT_EQ(Polls(), 0);
  for (const auto sleep : clock->Sleeps()) {
    EXPECT_EQ(sleep, 1000ms);
  }

  os::ShowWindow(target_, os::SW_SHOW);
  EXPECT_TRUE(RunUntilPolls(*clock, 1));
}

TEST_F(DiabloIVDataManagerTest, PollStoresTheScheduleAndTellsTheTarget) {
  auto clock = std::make_shared<testing_support::ManualClock>();
  auto& manager = Start(clock);
  ASSERT_TRUE(RunUntilPolls(*clock, 1));
  ASSERT_TRUE(PumpUntil([&] { return !received_.empty(); }));
  EXPECT_EQ(received_.front(), UM_SCHEDULE_UPDATED);
  const ScheduleSnapshot expected =
      testing_support::WorldEventSnapshot({.status = kEventUnderWay, .leftTime = 3600000}, {.leftTime = 125000},
                                      {.status = kEventAnnounced, .leftTime = 3600000, .location = "x"});
  EXPECT_EQ(manager.GetScheduleSnapshot(), expected);
  EXPECT_EQ(manager.GetLastFetchStatus(), 0);
  // The poll's delay lies between 1 and 10 seconds.
  EXPECT_GE(clock->Sleeps().back(), 1000ms);
  EXPECT_LE(clock->Sleeps().back(), 10000ms);
}

TEST_F(DiabloIVDataManagerTest, FailedPollKeepsTheDocumentAndRecordsItsStatus) {
  auto clock = std::make_shared<testing_support::ManualClock>();
  auto& manager = Start(clock);
  ASSERT_TRUE(RunUntilPolls(*clock, 1));
  ASSERT_TRUE(WaitFor([&] { return manager.GetScheduleSnapshot().LeftTimeOf(WatchedEvent::kHelltide) == 3600000; }));
  server_.Answer(kPollPath, 404, "not here");
  ASSERT_TRUE(RunUntilPolls(*clock, 2));
  ASSERT_TRUE(WaitFor([&] { return manager.GetLastFetchStatus() == 404; }));
  manager.TickSecond();
  EXPECT_EQ(manager.GetEventDataJson(),
            L"{\"helltideLeftTime\":3599000,\"helltideStatus\":true,\"legionLeftTime\":124000,"
            L"\"legionStatus\":false,\"worldBossLeftTime\":3599000,\"worldBossLocation\":\"x\","
            L"\"worldBossStatus\":0}\n");
}

TEST_F(DiabloIVDataManagerTest, UnreachableApiGivesStatusZero) {
  manager_.emplace(DataManagerOptions{"127.0.0.1:1", server_.Host(), "", "", folder_.Path(),
                                      std::make_shared<testing_support::InstantClock>(), LogFile()});
  EXPECT_FALSE(manager_->RefreshSchedule());
  EXPECT_EQ(manager_->GetLastFetchStatus(), 0);
  EXPECT_EQ(manager_->GetScheduleSnapshot().LeftTimeOf(WatchedEvent::kHelltide), kNoLeftTime);
}

TEST_F(DiabloIVDataManagerTest, WithIntervalZeroItPollsSleepsOneSecondAndPollsAgain) {
  auto clock = std::make_shared<testing_support::ManualClock>();
  Start(clock);
  ASSERT_TRUE(RunUntilPolls(*clock, 1));
  ASSERT_TRUE(clock->WaitForSleep(clock->Sleeps().size()));
  const std::size_t afterPoll = clock->Sleeps().size();
  EXPECT_EQ(clock->Sleeps().back(), 1000ms);  // the one wait step
  ASSERT_TRUE(clock->AdvanceToNextSleep(1000ms));
  ASSERT_EQ(clock->Sleeps().size(), afterPoll + 1);
  EXPECT_GE(clock->Sleeps().back(), 1000ms);  // already the next poll's delay
  EXPECT_TRUE(RunUntilPolls(*clock, 2));
}

TEST_F(DiabloIVDataManagerTest, IntervalWaitLastsWholeSecondsPlusOneAndAShorterIntervalCutsItShort) {
  server_.Answer(kPollPath, 200, R"({"helltideLeftTime":3600000,"legionLeftTime":900000,"worldBossLeftTime":700000})");
  auto clock = std::make_shared<testing_support::ManualClock>();
  auto& manager = Start(clock);
  ASSERT_TRUE(RunUntilPolls(*clock, 1));
  ASSERT_TRUE(WaitFor([&] { return manager.GetScheduleSnapshot().LeftTimeOf(WatchedEvent::kLegion) == 900000; }));
  manager.AdjustInterval();  // nothing within ten minutes
  ASSERT_EQ(manager.GetPollInterval(), 600000);
  ASSERT_TRUE(RunUntilPolls(*clock, 2));

  // The wait of ten minutes has begun; two seconds into it Legion is near.
  ASSERT_TRUE(clock->AdvanceToNextSleep(1000ms));
  ASSERT_TRUE(clock->AdvanceToNextSleep(1000ms));
  manager.ParseSchedule(R"({"legionLeftTime":45000})");
  manager.AdjustInterval();
  ASSERT_EQ(manager.GetPollInterval(), 10000);
  ASSERT_TRUE(clock->AdvanceToNextSleep(1000ms));
  EXPECT_TRUE(RunUntilPolls(*clock, 3));
  // Ten-second waits: eleven one-second steps between polls.
  const std::size_t before = clock->Sleeps().size();
  ASSERT_TRUE(RunUntilPolls(*clock, 4));
  const auto sleeps = clock->Sleeps();
  EXPECT_EQ(std::count(sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end(), 1000ms), 11);
}

TEST_F(DiabloIVDataManagerTest, SecondInitRestartsThreadsAndRereadsEverything) {
  auto clock = std::make_shared<testing_support::ManualClock>();
  auto& manager = Start(clock);
  ASSERT_TRUE(RunUntilPolls(*clock, 1));
  ASSERT_TRUE(
      WaitFor([&] { return manager.GetScheduleSnapshot().StatusOf(WatchedEvent::kWorldBoss) == kEventAnnounced; }));
  ASSERT_TRUE(WaitFor([&] { return server_.RequestCount(kPositionPath) == 1; }));
  std::ofstream(folder_ / "config.ini") << "[emberwatch]\nalpha=20\n";

  server_.Answer(kPollPath, 200, R"({"legionLeftTime":125000})");
  manager.Init();
  EXPECT_EQ(manager.GetAlpha(), 20);
  // Until the feed answers again, every event's values are predicted.
  EXPECT_EQ(testing_support::PredictedEvents(manager.GetScheduleSnapshot()),
            (std::array<bool, kWatchedEventCount>{true, true, true, false}));
  EXPECT_TRUE(WaitFor([&] { return server_.RequestCount(kPositionPath) == 2; }));
  EXPECT_TRUE(RunUntilPolls(*clock, 2));
  // The left times started again from none; the statuses stayed.
  const ScheduleSnapshot expected = testing_support::WorldEventSnapshot(
      {.status = kEventUnderWay}, {.leftTime = 125000}, {.status = kEventAnnounced});
  EXPECT_TRUE(WaitFor([&] { return manager.GetScheduleSnapshot() == expected; }));
}

TEST_F(DiabloIVDataManagerTest, DownloadsAndDecryptsTheAltarFile) {
  const struct {
    int status;
    std::string body;
    std::wstring text;
  } cases[] = {
      {200, testing_support::AltarFile(kAltarText), L"{\"altars\":[{\"name\":\"Ked Bardu\",\"x\":1,\"y\":2}]}"},
      {200, testing_support::AltarFile("{\"name\":\"Kor Dragan \xc3\xa9\"}"), L"{\"name\":\"Kor Dragan \u00e9\"}"},
      {404, "", L"{}"},
      {200, "broken", L"{}"},
  };
  for (const auto& c : cases) {
    server_.Answer(kPositionPath, c.status, c.body);
    const int before = server_.RequestCount(kPositionPath);
    auto& manager = Start(std::make_shared<testing_support::ManualClock>(), false);
    ASSERT_TRUE(WaitFor([&] { return server_.RequestCount(kPositionPath) == before + 1; }));
    EXPECT_EQ(manager.GetPositionText(), c.text) << c.body;
  }
}

TEST_F(DiabloIVDataManagerTest, AltarFileThatFailsToArriveKeepsThePreviousText) {
  auto& manager = Start(std::make_shared<testing_support::ManualClock>(), false);
  ASSERT_TRUE(WaitFor([&] { return server_.RequestCount(kPositionPath) == 1; }));
  ASSERT_NE(manager.GetPositionText(), L"{}");
  server_.Answer(kPositionPath, 500, "");
  manager.Init();
  ASSERT_TRUE(WaitFor([&] { return server_.RequestCount(kPositionPath) == 2; }));
  manager.Init();  // joins the previous download first
  EXPECT_EQ(manager.GetPositionText(), L"{\"altars\":[{\"name\":\"Ked Bardu\",\"x\":1,\"y\":2}]}");
}

TEST_F(DiabloIVDataManagerTest, AlphaTextIsTheOpacityOnTheToolkitScale) {
  auto& manager = Start(std::make_shared<testing_support::ManualClock>(), false);
  const std::pair<int, const wchar_t*> cases[] = {{100, L"255"}, {50, L"127"}, {10, L"25"}, {0, L"0"}};
  for (const auto& [percent, text] : cases) {
    manager.SetAlpha(percent);
    EXPECT_EQ(manager.GetAlphaText(), text);
  }
}

TEST_F(DiabloIVDataManagerTest, AlphaTextOfAnyOpacityInTheFileIsOneTheBarCanShow) {
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"2147483647", L"255"}, {"0", L"25"}, {"-5", L"25"}, {"10", L"25"}, {"100", L"255"}, {"55", L"140"}};
  for (const auto& [stored, text] : cases) {
    std::ofstream(folder_ / "config.ini") << "[emberwatch]\nalpha=" << stored << "\n";
    auto& manager = Start(std::make_shared<testing_support::ManualClock>(), false);
    EXPECT_EQ(manager.GetAlphaText(), text) << stored;
  }
}

TEST_F(DiabloIVDataManagerTest, EndsPromptlyWhileWaitingOrWhileARequestHangs) {
  {
    auto& manager = Start(std::make_shared<os::SystemClock>(), false);
    ASSERT_TRUE(WaitFor([&] { return manager.GetApiHostAddress() == "127.0.0.1"; }));
    const auto start = std::chrono::steady_clock::now();
    manager_.reset();
    // The wait is cut short at once; left to run, a poll's wait lasts seconds to minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  }
  {
    testing_support::SilentListener silent;
    manager_.emplace(DataManagerOptions{silent.Host(), silent.Host(), "", "", folder_.Path(),
                                        std::make_shared<testing_support::InstantClock>(), LogFile()});
    manager_->Init();
    ASSERT_TRUE(WaitFor([&] { return silent.HasPendingConnection(); }));
    const auto start = std::chrono::steady_clock::now();
    manager_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  }
}

// The lines of the local log after the time stamp each begins with.
std::vector<std::string> LoggedTexts(const std::filesystem::path& log) {
  static const std::regex kStampedLine(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d) (.*))");
  std::vector<std::string> texts;
  std::istringstream lines(testing_support::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    texts.push_back(std::regex_match(line, parts, kStampedLine) ? parts[2].str() : "unstamped: " + line);
  }
  return texts;
}

TEST_F(DiabloIVDataManagerTest, EachFailureLeavesOneLineInTheLocalLog) {
  const std::filesystem::path log = LogFile();
  const std::filesystem::path config = folder_ / "config.ini";
  server_.Answer(kPollPath, 404, "not here");
  server_.Answer(kPositionPath, 503, "busy");
  // Larger than a settings file may grow: every save fails.
  std::ofstream(config) << "[emberwatch]\nalpha=50\n[padding]\n" << std::string(17 << 20, 'x') << "\n";
  manager_.emplace(DataManagerOptions{server_.Host(), server_.Host(), "", "", folder_.Path(),
                                      std::make_shared<testing_support::InstantClock>(), LogFile()});
  manager_->Init();
  ASSERT_TRUE(WaitFor([&] { return LoggedTexts(log).size() == 1; }));

  EXPECT_FALSE(manager_->RefreshSchedule());
  manager_->SetAlpha(40);

  const std::string host = server_.Host();
  EXPECT_EQ(LoggedTexts(log),
            (std::vector<std::string>{"altar download of http://" + host + "/Tools/position.bytes failed: HTTP status 503",
                                      "poll of http://" + host + "/api/diabloiv/cache/operate failed: HTTP status 404",
                                      "cannot save alpha in " + config.string()}));
}

TEST_F(DiabloIVDataManagerTest, StopsAtOnceWhileEveryTransferStalls) {
  // libcurl looks at a stalled transfer's cancel flag once a second, after a
  // first look 200 ms into the connection; a program ending meets transfers
  // stalled for longer than that, and must not wait for the next look.
  constexpr auto kSettledStall = 400ms;
  constexpr auto kStopBound = 500ms;
  testing_support::SilentListener silentApi;
  testing_support::SilentListener silentDownloads;
  manager_.emplace(DataManagerOptions{silentApi.Host(), silentDownloads.Host(), "", "", folder_.Path(),
                                      std::make_shared<testing_support::InstantClock>(), LogFile()});
  manager_->SetTargetWindow(target_);
  manager_->Init();
  manager_->ReportDaily("stalled_report", "stalled_report");
  ASSERT_TRUE(WaitFor([&] { return silentApi.HasPendingConnection() && silentDownloads.HasPendingConnection(); }));
  const auto stalled = std::chrono::steady_clock::now();
  WaitFor([&] { return std::chrono::steady_clock::now() - stalled >= kSettledStall; });

  const auto start = std::chrono::steady_clock::now();
  manager_.reset();

  EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
}

}  // namespace
}  // namespace data
