#include "EventReminder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DunstProcess.h"
#include "SessionBus.h"
#include "TestClocks.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace ui {
namespace {

using data::WatchedEvent;

constexpr std::int64_t kMinute = 60'000;
// Scenarios start on a minute's edge.
constexpr std::int64_t kScenarioStartMs = 28'333'334 * kMinute;
constexpr WatchedSet kAllWatched{true, true, true, true};
constexpr WatchedSet kNoneWatched{false, false, false, false};

// The schedule at one moment, `atMs` after the scenario's start.
struct Moment {
  std::int64_t atMs;
  data::ScheduleSnapshot snapshot;
};

// A schedule that knows only `event`'s values.
data::ScheduleSnapshot Only(data::WatchedEvent event, data::EventValues values) {
  data::ScheduleSnapshot snapshot;
  snapshot.Of(event) = std::move(values);
  return snapshot;
}

data::ScheduleSnapshot HelltideAhead(std::int64_t leftMs) {
  return Only(data::WatchedEvent::kHelltide, {.leftTime = leftMs});
}
data::ScheduleSnapshot HelltideUnderWay(std::int64_t leftMs) {
  return Only(data::WatchedEvent::kHelltide, {.status = data::kEventUnderWay, .leftTime = leftMs});
}

data::ScheduleSnapshot Predicted(data::ScheduleSnapshot snapshot) {
  for (data::EventValues& values : snapshot.events) {
    values.isPredicted = true;
  }
  return snapshot;
}

// A Helltide 5 minutes and 30 seconds away, counted down, moved by 5 s by a
// poll, begun once its time is up and then reported under way.
const std::vector<Moment> kHelltideStarting{
    {0, HelltideAhead(5 * kMinute + 30'000)}, {30'000, HelltideAhead(5 * kMinute)},
    {31'000, HelltideAhead(5 * kMinute - 1'000)}, {100'000, HelltideAhead(235'000)},
    {275'000, HelltideAhead(kMinute)}, {335'000, HelltideAhead(0)}, {340'000, HelltideUnderWay(60 * kMinute)},
    {341'000, HelltideUnderWay(60 * kMinute - 1'000)},
};

// Runs the moments through one reminder; the summaries it showed.
class Scenario {
 public:
  explicit Scenario(EventReminder::ShowNotification show = {})
      : reminder_(clock_, show ? std::move(show) : [this](os::DesktopNotification shown) {
          shown_.push_back(std::move(shown));
        }) {}

  void Run(const std::vector<Moment>& moments, const WatchedSet& watched, int leadMinutes) {
    for (const Moment& moment : moments) {
      clock_.SetNowMs(kScenarioStartMs + moment.atMs);
      reminder_.Check(moment.snapshot, watched, leadMinutes);
    }
  }
  std::vector<std::string> Summaries() const {
    std::vector<std::string> summaries;
    for (const auto& shown : shown_) {
      summaries.push_back(shown.summary);
    }
    return summaries;
  }
  const std::vector<os::DesktopNotification>& Shown() const { return shown_; }

 private:
  testing_support::ManualClock clock_;
  std::vector<os::DesktopNotification> shown_;
  EventReminder reminder_;
};

TEST(EventReminderTest, RemindsAheadAndAtTheStartOnceEach) {
  Scenario scenario;
  scenario.Run(kHelltideStarting, kAllWatched, 5);
  EXPECT_EQ(scenario.Summaries(), (std::vector<std::string>{"地狱狂潮 5分钟后开始", "地狱狂潮 已开始"}));
  for (const os::DesktopNotification& shown : scenario.Shown()) {
    EXPECT_EQ(shown.iconName, "emberwatch");
    EXPECT_EQ(shown.soundName, "message-new-instant");
    EXPECT_GT(shown.expiryMs, 0);
    EXPECT_TRUE(shown.body.empty());
  }
}

TEST(EventReminderTest, FollowsTheSettingsAndTheFeed) {
  const auto legion = [](std::int32_t status, std::int64_t leftMs, std::string location) {
    return Only(data::WatchedEvent::kLegion, {.status = status, .leftTime = leftMs, .location = std::move(location)});
  };
  const auto worldBoss = [](std::int32_t status, std::int64_t leftMs, std::string location) {
    return Only(data::WatchedEvent::kWorldBoss,
                {.status = status, .leftTime = leftMs, .location = std::move(location)});
  };
  struct Case {
    const char* what;
    std::vector<Moment> moments;
    WatchedSet watched;
    int leadMinutes;
    std::vector<std::string> summaries;
  };
  const Case cases[] = {
      {"unwatched", kHelltideStarting, {false, true, true, true}, 5, {}},
      {"nothing watched", kHelltideStarting, kNoneWatched, 5, {}},
      {"switched off", kHelltideStarting, kAllWatched, 0, {}},
      {"one minute ahead", kHelltideStarting, kAllWatched, 1, {"地狱狂潮 1分钟后开始", "地狱狂潮 已开始"}},
      {"ten minutes ahead, first seen closer", kHelltideStarting, kAllWatched, 10,
       {"地狱狂潮 6分钟后开始", "地狱狂潮 已开始"}},
      {"left times unknown",
       {{0, HelltideAhead(data::kNoLeftTime)}, {kMinute, HelltideAhead(data::kNoLeftTime)}},
       kAllWatched, 5, {}},
      {"predicted, not told by the feed",
       {{0, Predicted(HelltideAhead(5 * kMinute))}, {5 * kMinute, Predicted(HelltideUnderWay(60 * kMinute))}},
       kAllWatched, 5, {}},
      {"under way when first seen, then over",
       {{0, HelltideUnderWay(2 * kMinute)}, {2 * kMinute, HelltideUnderWay(0)},
        {2 * kMinute + 5'000, HelltideAhead(60 * kMinute)}},
       kAllWatched, 5, {}},
      {"announced Legion names its place",
       {{0, legion(data::kEventAnnounced, 4 * kMinute, "凯基斯坦")},
        {4 * kMinute + 2'000, legion(data::kEventUnderWay, 10 * kMinute, "凯基斯坦")}},
       kAllWatched, 5, {"军团事件 4分钟后开始 · 凯基斯坦", "军团事件 已开始 · 凯基斯坦"}},
      {"World Boss without a place",
       {{0, worldBoss(data::kEventQuiet, 10 * kMinute, "")}, {5 * kMinute, worldBoss(data::kEventQuiet, 5 * kMinute, "")},
        {10 * kMinute, worldBoss(data::kEventQuiet, -1'000, "")}},
       kAllWatched, 5, {"世界BOSS 5分钟后开始", "世界BOSS 已开始"}},
      {"a poll moves the start across a minute's edge",
       {{0, HelltideAhead(4 * kMinute + 29'000)}, {1'000, HelltideAhead(4 * kMinute + 30'000)}},
       kAllWatched, 5, {"地狱狂潮 5分钟后开始"}},
      {"the next start is a new one",
       {{0, HelltideAhead(kMinute)}, {kMinute, HelltideUnderWay(60 * kMinute)},
        {61 * kMinute, HelltideAhead(kMinute)}, {62 * kMinute, HelltideUnderWay(60 * kMinute)}},
       kAllWatched, 5, {"地狱狂潮 1分钟后开始", "地狱狂潮 已开始", "地狱狂潮 1分钟后开始", "地狱狂潮 已开始"}},
      {"a start seen long ago is not announced late",
       {{0, HelltideAhead(kMinute)}, {kMinute, HelltideAhead(data::kNoLeftTime)},
        {30 * kMinute, HelltideUnderWay(30 * kMinute)}},
       kAllWatched, 5, {"地狱狂潮 1分钟后开始"}},
  };
  for (const Case& entry : cases) {
    Scenario scenario;
    scenario.Run(entry.moments, entry.watched, entry.leadMinutes);
    EXPECT_EQ(scenario.Summaries(), entry.summaries) << entry.what;
  }
}

// Through a real notifier to dunst on a private bus and X server.
TEST(EventReminderDesktopTest, TheNotificationServiceShowsTheReminders) {
  testing_support::XvfbServer server;
  ASSERT_TRUE(server.IsRunning());
  testing_support::SessionBus bus;
  ASSERT_TRUE(bus.IsRunning());
  testing_support::DunstProcess dunst;
  ASSERT_TRUE(dunst.IsRunning());
  os::DesktopNotifier notifier("Emberwatch", {});
  const auto show = [&notifier](os::DesktopNotification shown) { notifier.Show(std::move(shown)); };
  Scenario(show).Run(kHelltideStarting, kAllWatched, 5);
  Scenario(show).Run(kHelltideStarting, {false, true, true, true}, 5);
  Scenario(show).Run(kHelltideStarting, kAllWatched, 0);
  // Shown in order: once the marker arrives, nothing else is on its way.
  notifier.Show({.summary = "marker"});
  ASSERT_TRUE(testing_support::WaitFor([&] { return dunst.Sent().size() >= 3; }));
  const auto sent = dunst.Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].summary, "地狱狂潮 5分钟后开始");
  EXPECT_EQ(sent[1].summary, "地狱狂潮 已开始");
  EXPECT_EQ(sent[2].summary, "marker");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sent[i].appName, "Emberwatch");
    EXPECT_EQ(sent[i].iconName, "emberwatch");
    EXPECT_EQ(sent[i].textHints.at("sound-name"), "message-new-instant");
    EXPECT_GT(sent[i].expiryMs, 0);
  }
  const auto kept = dunst.Kept();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].summary, "地狱狂潮 5分钟后开始");
  EXPECT_EQ(kept[1].summary, "地狱狂潮 已开始");
}

}  // namespace
}  // namespace ui
