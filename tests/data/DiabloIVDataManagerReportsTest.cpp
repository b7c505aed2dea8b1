// The data manager's usage reports, end to end: a loopback API host that
// answers polls and tells the time, the real telemetry facade and sender,
// and a loopback receiver that inflates the datagrams.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <ctime>

#include "DataManagerHarness.h"
#include "PageEvent.h"
#include "PrivateProfile.h"
#include "SilentListener.h"
#include "UdpReceiver.h"

namespace data {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

// 2025-12-15, in a zone eight hours ahead of UTC ("CST-8").
constexpr std::int64_t kServerNow = 1765800000000;          // 20:00:00 local
constexpr std::int64_t kLateEvening = 1765814399500;        // 23:59:59.500 local
constexpr std::int64_t kJustAfterMidnight = 1765814400100;  // 00:00:00.100 the next day

std::string TimeReply(std::int64_t ms, int code = 0) {
  return R"({"code":)" + std::to_string(code) + R"(,"data":{"info":)" + std::to_string(ms) + "}}";
}

class DiabloIVDataManagerReportsTest : public DataManagerHarness {
 protected:
  DiabloIVDataManagerReportsTest() {
    setenv("TZ", "CST-8", 1);
    tzset();
    setenv("EMBERWATCH_TRACKING_ADDR", "127.0.0.1", 1);
    setenv("EMBERWATCH_TRACKING_UDP_PORT", std::to_string(receiver_.Port()).c_str(), 1);
    server_.Answer(kPollPath, 200, R"({"helltideLeftTime":3600000})");
    server_.Answer(kTimePath, 404, "");
    server_.Answer(kPositionPath, 404, "");
    StartServer();
    Start(clock_, false);
  }
  ~DiabloIVDataManagerReportsTest() override {
    manager_.reset();
    unsetenv("EMBERWATCH_TRACKING_UDP_PORT");
    unsetenv("TZ");
    tzset();
  }

  // The next event the tracking server receives, parsed.
  Json::Value NextEvent() {
    const std::optional<std::string> text = receiver_.ReceiveInflated();
    Json::Value event;
    if (!text || text->back() != '\n' || !Json::Reader().parse(*text, event)) {
      ADD_FAILURE() << "no event arrived";
    }
    return event;
  }

  // Reports `key` again on a day it was reported: nothing goes out, and not
  // even the time is asked for.
  void ExpectSkippedAgainToday(const std::string& key) {
    const int asked = server_.RequestCount(kTimePath);
    manager_->ReportDaily("web_diablo4_share_click", key);
    ExpectNothingBeforeMarker();
    EXPECT_EQ(server_.RequestCount(kTimePath), asked + 1);  // the marker's
  }

  // Ends a sequence: a report that is always sent, which must be the next event.
  void ExpectNothingBeforeMarker() {
    clock_->SetNowMs(clock_->NowMs());
    manager_->ReportPageEvent(R"({"x_event_id":"marker_event_)" + std::to_string(markers_) + R"("})");
    EXPECT_EQ(NextEvent()["x_event_id"].asString(), "marker_event_" + std::to_string(markers_++));
  }

  std::int64_t StoredReportTime(const wchar_t* key) {
    return std::stoll(os::GetPrivateProfileString(L"report", key, L"0", 255, folder_ / "config.ini"));
  }

  testing_support::UdpReceiver receiver_;
  std::shared_ptr<testing_support::ManualClock> clock_ = std::make_shared<testing_support::ManualClock>();
  int markers_ = 0;
};

TEST_F(DiabloIVDataManagerReportsTest, EveryPollIsReportedWithItsOutcome) {
  server_.Answer(kTimePath, 200, TimeReply(kServerNow));
  os::ShowWindow(target_, os::SW_SHOW);
  ASSERT_TRUE(RunUntilPolls(*clock_, 1));

  const Json::Value event = NextEvent();
  EXPECT_EQ(event["_x"], "gearloft_track");
  EXPECT_EQ(event["type"], "track");
  EXPECT_EQ(event["x_event_id"], "gearloft_request");
  EXPECT_EQ(event["local_time"], "2025-12-15T20:00:00+08:00");
  EXPECT_EQ(event["target_ip"], "127.0.0.1");
  EXPECT_EQ(event["target_url"], "http://" + server_.Host() + kPollPath);
  EXPECT_EQ(event["remaining_time"], 0);
  EXPECT_EQ(event["http_status_code"], 200);
  EXPECT_EQ(event["request_err_code"], 0);
  EXPECT_EQ(event["request_err_message"], "");
  EXPECT_EQ(event["game_name"], "DiabloIV");
  EXPECT_EQ(event["cookie_id"].asString().size(), 36u);
  EXPECT_TRUE(event["track_id"].isInt());
}

TEST_F(DiabloIVDataManagerReportsTest, UnreachableApiIsReportedWithLocalTimeAndTheLibraryError) {
  manager_.reset();
  const std::size_t sleepsBefore = clock_->Sleeps().size();
  clock_->SetNowMs(kLateEvening - 10000);
  StartWithApi("127.0.0.1:1", clock_, true);
  ASSERT_TRUE(clock_->WaitForSleep(sleepsBefore + 1));                        // the poll's delay...
  ASSERT_TRUE(clock_->AdvanceToNextSleep(std::chrono::milliseconds{10000}));  // ...is over

  const Json::Value event = NextEvent();
  EXPECT_EQ(event["x_event_id"], "gearloft_request");
  EXPECT_EQ(event["local_time"], "2025-12-15T23:59:59+08:00");
  EXPECT_EQ(event["http_status_code"], 0);
  EXPECT_NE(event["request_err_code"], 0);
  EXPECT_NE(event["request_err_message"], "");
}

TEST_F(DiabloIVDataManagerReportsTest, StalledServerTimeFallsBackToTheLocalClockWithinSeconds) {
  // Far less than the bound of other GETs (30 s stalled, 60 s in all), and
  // more than the server-time request's own few seconds.
  constexpr auto kFallbackDeadline = 10s;
  testing_support::SilentListener silent;
  manager_.reset();
  clock_->SetNowMs(kServerNow);
  StartWithApi(silent.Host(), clock_, false);

  manager_->ReportDaily("web_diablo4_share_click", "web_diablo4_share_click");

  const std::optional<std::string> text = receiver_.ReceiveInflated(kFallbackDeadline);
  ASSERT_TRUE(text.has_value()) << "the report waited for the stalled host";
  Json::Value event;
  ASSERT_TRUE(Json::Reader().parse(*text, event));
  EXPECT_EQ(event["x_event_id"], "web_diablo4_share_click");
  EXPECT_EQ(event["local_time"], "2025-12-15T20:00:00+08:00");
  // The day is kept on file just after the report leaves.
  EXPECT_TRUE(WaitFor([&] { return StoredReportTime(L"web_diablo4_share_click") == kServerNow; }));
}

TEST_F(DiabloIVDataManagerReportsTest, DailyReportGoesOutOncePerLocalDay) {
  clock_->SetNowMs(kLateEvening);
  manager_->ReportDaily("web_diablo4_icon_click", "web_diablo4_icon_click_helltide",
                        [](telemetry::PropertiesBase* bag) { bag->SetString("x_page", "helltide"); });
  Json::Value event = NextEvent();
  EXPECT_EQ(event["_x"], "gearloft_event_track");
  EXPECT_EQ(event["x_event_id"], "web_diablo4_icon_click");
  EXPECT_EQ(event["x_page"], "helltide");
  EXPECT_EQ(event["local_time"], "2025-12-15T23:59:59+08:00");
  ASSERT_TRUE(WaitFor([&] { return StoredReportTime(L"web_diablo4_icon_click_helltide") == kLateEvening; }));

  clock_->SetNowMs(kLateEvening + 400);
  ExpectSkippedAgainToday("web_diablo4_icon_click_helltide");
  EXPECT_EQ(StoredReportTime(L"web_diablo4_icon_click_helltide"), kLateEvening);

  clock_->SetNowMs(kJustAfterMidnight);
  manager_->ReportDaily("web_diablo4_icon_click", "web_diablo4_icon_click_helltide");
  event = NextEvent();
  EXPECT_EQ(event["local_time"], "2025-12-16T00:00:00+08:00");
}

TEST_F(DiabloIVDataManagerReportsTest, StoredTimesOutsideTodayDoNotHoldTheReportBack) {
  for (const std::int64_t stored : {kLateEvening + std::int64_t{86400000}, std::int64_t{1}}) {
    os::WritePrivateProfileString(L"report", L"web_diablo4_share_click", std::to_wstring(stored),
                                  folder_ / "config.ini");
    clock_->SetNowMs(kLateEvening);
    manager_->ReportDaily("web_diablo4_share_click", "web_diablo4_share_click");
    EXPECT_EQ(NextEvent()["x_event_id"], "web_diablo4_share_click") << stored;
    EXPECT_TRUE(WaitFor([&] { return StoredReportTime(L"web_diablo4_share_click") == kLateEvening; }));
  }
}

TEST_F(DiabloIVDataManagerReportsTest, ServerClockIsUsedOnlyWhenItsReplyQualifies) {
  server_.Answer(kTimePath, 200, TimeReply(kServerNow));
  clock_->SetNowMs(kLateEvening);
  manager_->ReportDaily("web_diablo4_enlarge_click", "web_diablo4_enlarge_click");
  EXPECT_EQ(NextEvent()["local_time"], "2025-12-15T20:00:00+08:00");
  EXPECT_TRUE(WaitFor([&] { return StoredReportTime(L"web_diablo4_enlarge_click") == kServerNow; }));

  server_.Answer(kTimePath, 200, TimeReply(kServerNow, 1));
  manager_->ReportDaily("web_diablo4_tools_show", "web_diablo4_tools_show");
  EXPECT_EQ(NextEvent()["local_time"], "2025-12-15T23:59:59+08:00");
}

TEST_F(DiabloIVDataManagerReportsTest, PageEventsNeedAnEventIdAndSendNothingElse) {
  for (const char* text : {R"({"x_page":"helltide"})", R"({"x_event_id":""})", "not json"}) {
    manager_->ReportPageEvent(text);
  }
  ExpectNothingBeforeMarker();

  manager_->ReportPageEvent(R"({"x_event_id":"web_map_zoom","x_page":"lilith","secret":"x"})");
  const Json::Value event = NextEvent();
  EXPECT_EQ(event["x_event_id"], "web_map_zoom");
  EXPECT_FALSE(event.isMember("x_page"));
  EXPECT_FALSE(event.isMember("secret"));
  EXPECT_TRUE(WaitFor([&] { return StoredReportTime(L"web_map_zoom") != 0; }));
}

// A page that sends one report in a loop costs one time request and one
// event, however fast it calls.
TEST_F(DiabloIVDataManagerReportsTest, AStormOfOneReportAsksForTheTimeOnce) {
  const int asked = server_.RequestCount(kTimePath);
  for (int i = 0; i < 500; ++i) {
    manager_->ReportPageEvent(R"({"x_event_id":"web_storm"})");
  }
  EXPECT_EQ(NextEvent()["x_event_id"], "web_storm");
  ExpectNothingBeforeMarker();
  EXPECT_EQ(server_.RequestCount(kTimePath), asked + 2);
}

TEST_F(DiabloIVDataManagerReportsTest, PageReportIdsAreShortNamesOfTheReportAlphabet) {
  const std::string longest(data::kMaxReportNameLength, 'a');
  const int asked = server_.RequestCount(kTimePath);
  for (const std::string& id : {longest + "a", std::string("web map"), std::string("web-map"), std::string("\u00e9t\u00e9")}) {
    manager_->ReportPageEvent(R"({"x_event_id":")" + id + R"("})");
  }
  ExpectNothingBeforeMarker();
  EXPECT_EQ(server_.RequestCount(kTimePath), asked + 1);

  manager_->ReportPageEvent(R"({"x_event_id":")" + longest + R"("})");
  EXPECT_EQ(NextEvent()["x_event_id"], longest);
}

TEST_F(DiabloIVDataManagerReportsTest, DayKeysThatCouldRewriteTheFileAreNeitherKeptNorSent) {
  const int asked = server_.RequestCount(kTimePath);
  for (const char* key : {"a=b", "[emberwatch]", "x]\nalpha=10"}) {
    manager_->ReportPageEvent(std::string(R"({"x_event_id":")") + key + R"("})");
    manager_->ReportDaily("web_diablo4_share_click", key);
  }
  manager_->ReportPageEvent(R"({"x_event_id":"a\nb"})");
  ExpectNothingBeforeMarker();
  EXPECT_EQ(server_.RequestCount(kTimePath), asked + 1);  // only the marker asked for the time
  EXPECT_EQ(os::GetPrivateProfileInt(L"emberwatch", L"alpha", 100, folder_ / "config.ini"), 100);
}

}  // namespace
}  // namespace data
