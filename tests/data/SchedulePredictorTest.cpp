#include "SchedulePredictor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ReadFile.h"
#include "TempDir.h"
#include "WorldEventSnapshot.h"

namespace data {
namespace {

constexpr std::int64_t kMinute = 60'000;
// 2024-03-01T00:00:00Z.
constexpr std::int64_t kMarch1 = 1'709'251'200'000;

// Helltide from the top of each hour for 55 minutes (as shipped); Legion
// every 25 minutes from 00:10 for 5, named 5 minutes before.
constexpr const char* kModel = R"({
  "helltide": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 3600000, "durationMs": 3300000},
  "legion": {"anchor": "2024-03-01T00:10:00Z", "periodMs": 1500000, "durationMs": 300000, "leadMs": 300000,
             "locations": ["North"]},
  "worldBoss": {"anchor": "2024-03-01T01:30:00Z", "periodMs": 12600000, "durationMs": 900000, "leadMs": 3600000,
                "locations": ["Ashava"]}
})";

// The feed's answer: Helltide over in 3 minutes, Legion due in a minute,
// World Boss unknown.
ScheduleSnapshot Answer() {
  ScheduleSnapshot feed;
  feed.Of(WatchedEvent::kHelltide).status = kEventUnderWay;
  feed.Of(WatchedEvent::kHelltide).leftTime = 3 * kMinute;
  feed.Of(WatchedEvent::kLegion).leftTime = kMinute;
  return feed;
}

std::array<bool, kWatchedEventCount> Predicted(bool helltide, bool legion, bool worldBoss) {
  return {helltide, legion, worldBoss, false};
}

class SchedulePredictorTest : public ::testing::Test {
 protected:
  SchedulePredictorTest() {
    std::ofstream(modelFile_) << kModel;
    predictor_.LoadModel(modelFile_, log_);
  }

  testing_support::TempDir folder_;
  const std::filesystem::path modelFile_ = folder_ / "schedule.json";
  const std::filesystem::path logFile_ = folder_ / "emberwatch.log";
  const LocalLog log_{logFile_};
  SchedulePredictor predictor_;
};

TEST_F(SchedulePredictorTest, PredictsOnlyWhatTheFeedCannotTell) {
  const struct {
    const char* what;
    bool hasAnswered;      // an answer came at kMarch1
    std::int64_t afterMs;  // how long after kMarch1 the bar asks
    std::array<bool, kWatchedEventCount> predicted;
  } cases[] = {
      {"no answer yet", false, 0, Predicted(true, true, true)},
      {"no answer an hour on", false, 60 * kMinute, Predicted(true, true, true)},
      {"a count-down short of zero", true, kMinute - 1, Predicted(false, false, false)},
      {"a count-down at zero", true, kMinute, Predicted(false, true, false)},
      {"two count-downs past zero", true, 3 * kMinute, Predicted(true, true, false)},
      {"answered 4:59 ago", true, 5 * kMinute - 1000, Predicted(true, true, false)},
      {"answered 5:00 ago", true, 5 * kMinute, Predicted(true, true, true)},
      {"no answer since the reset after one", false, 0, Predicted(true, true, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    predictor_.Reset();
    if (c.hasAnswered) {
      predictor_.OnFreshAnswer(Answer(), kMarch1);
    }
    const ScheduleSnapshot feed = c.hasAnswered ? Answer() : ScheduleSnapshot{};
    EXPECT_EQ(testing_support::PredictedEvents(predictor_.Complete(feed, kMarch1 + c.afterMs)), c.predicted);
  }
}

TEST_F(SchedulePredictorTest, PredictionsFollowTheModelAndTheFirstAnswerEndsThem) {
  // 00:07: Helltide under way for 48 more minutes; Legion named, due at 00:10.
  const ScheduleSnapshot predicted = predictor_.Complete(ScheduleSnapshot{}, kMarch1 + 7 * kMinute);
  EXPECT_EQ(predicted.StatusOf(WatchedEvent::kHelltide), kEventUnderWay);
  EXPECT_EQ(predicted.LeftTimeOf(WatchedEvent::kHelltide), 48 * kMinute);
  EXPECT_EQ(predicted.StatusOf(WatchedEvent::kLegion), kEventAnnounced);
  EXPECT_EQ(predicted.LeftTimeOf(WatchedEvent::kLegion), 3 * kMinute);
  EXPECT_EQ(predicted.LocationOf(WatchedEvent::kLegion), "North");
  EXPECT_EQ(predicted.StatusOf(WatchedEvent::kWorldBoss), kEventQuiet);
  EXPECT_EQ(predicted.LeftTimeOf(WatchedEvent::kWorldBoss), 83 * kMinute);
  EXPECT_FALSE(predicted.IsPredicted(WatchedEvent::kLilith));

  predictor_.OnFreshAnswer(Answer(), kMarch1 + 8 * kMinute);
  EXPECT_EQ(predictor_.Complete(Answer(), kMarch1 + 8 * kMinute), Answer());
}

TEST_F(SchedulePredictorTest, AModelBesideTheSettingsWinsAndABrokenOneFallsBackWithALogLine) {
  const auto helltideLeftAt = [&](std::int64_t nowMs) {
    SchedulePredictor predictor;
    predictor.LoadModel(modelFile_, log_);
    return predictor.Complete(ScheduleSnapshot{}, nowMs).LeftTimeOf(WatchedEvent::kHelltide);
  };
  // A season whose Helltide lasts 30 minutes of each hour.
  std::ofstream(modelFile_) << R"({
    "helltide": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 3600000, "durationMs": 1800000},
    "legion": {"anchor": "2024-03-01T00:10:00Z", "periodMs": 1500000, "durationMs": 300000, "leadMs": 300000,
               "locations": ["North"]},
    "worldBoss": {"anchor": "2024-03-01T01:30:00Z", "periodMs": 12600000, "durationMs": 900000, "leadMs": 3600000,
                  "locations": ["Ashava"]}})";
  EXPECT_EQ(helltideLeftAt(kMarch1), 30 * kMinute);
  EXPECT_FALSE(std::filesystem::exists(logFile_));

  std::ofstream(modelFile_) << R"({"helltide": {"anchor": "2024-03-01T00:00:00Z"}})";
  EXPECT_EQ(helltideLeftAt(kMarch1), 55 * kMinute);  // the built-in model
  const std::string logged = testing_support::ReadFile(logFile_);
  EXPECT_NE(logged.find(modelFile_.string()), std::string::npos) << logged;
  EXPECT_NE(logged.find("the built-in schedule is used"), std::string::npos) << logged;

  std::filesystem::remove(modelFile_);
  std::filesystem::remove(logFile_);
  EXPECT_EQ(helltideLeftAt(kMarch1), 55 * kMinute);
  EXPECT_FALSE(std::filesystem::exists(logFile_));
}

}  // namespace
}  // namespace data
