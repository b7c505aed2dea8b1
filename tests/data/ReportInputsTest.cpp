// What the reports read from outside: the API host's clock, a page's report
// request, the day limits in config.ini, and the local time they are stamped with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "LocalTime.h"
#include "PageEvent.h"
#include "ReportLog.h"
#include "ServerTime.h"
#include "TempDir.h"

namespace data {
namespace {

TEST(ServerTimeTest, UsesInfoOnlyWhenEveryRuleHolds) {
  const struct {
    long status;
    const char* body;
    std::optional<std::int64_t> time;
  } cases[] = {
      {200, R"({"code":0,"data":{"info":1765771200123}})", 1765771200123},
      {200, R"({"code":"x","data":{"info":5}})", 5},  // a code that is not an integer is no objection
      {200, R"({"code":0.0,"data":{"info":5}})", 5},
      {500, R"({"code":0,"data":{"info":5}})", std::nullopt},
      {200, "not json", std::nullopt},
      {200, "[1]", std::nullopt},
      {200, R"({"data":{"info":5}})", std::nullopt},
      {200, R"({"code":1,"data":{"info":5}})", std::nullopt},
      {200, R"({"code":0,"data":[5]})", std::nullopt},
      {200, R"({"code":0,"data":{}})", std::nullopt},
      {200, R"({"code":0,"data":{"info":"5"}})", std::nullopt},
      {200, R"({"code":0,"data":{"info":18446744073709551615}})", std::nullopt},
      {200, R"({"code":0,"data":{"info":0}})", std::nullopt},
  };
  for (const auto& c : cases) {
    net::Response reply;
    reply.status_code = c.status;
    reply.text = c.body;
    EXPECT_EQ(ParseServerTime(reply), c.time) << c.status << " " << c.body;
  }
}

TEST(PageEventTest, NeedsAnObjectWithANonEmptyTextEventId) {
  EXPECT_EQ(PageEventId(R"({"x_event_id":"web_map_click","x_page":"helltide"})"), "web_map_click");
  for (const char* text : {R"({"x_page":"helltide"})", R"({"x_event_id":""})", R"({"x_event_id":7})",
                           R"(["x_event_id"])", "x_event_id", ""}) {
    EXPECT_EQ(PageEventId(text), std::nullopt) << text;
  }
}

// Runs a test body in a given time zone and restores the previous one.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) {
      previous_ = previous;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

constexpr std::int64_t kNoonUtc = 1765800000000;  // 2025-12-15T12:00:00Z

TEST(LocalTimeTest, FormatsWithTheZoneOffsetAndAColon) {
  const struct {
    const char* zone;
    const char* text;
  } cases[] = {
      {"CST-8", "2025-12-15T20:00:00+08:00"},
      {"UTC0", "2025-12-15T12:00:00+00:00"},
      {"EST5", "2025-12-15T07:00:00-05:00"},
      {"IST-5:30", "2025-12-15T17:30:00+05:30"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatLocalTime(kNoonUtc + 999), c.text) << c.zone;
  }
}

TEST(LocalTimeTest, DayRunsFromLocalMidnightToTheLastMillisecond) {
  ScopedTimeZone zone("CST-8");
  const LocalDay day = LocalDayOf(kNoonUtc);
  EXPECT_EQ(day.startMs, kNoonUtc - 20 * 3600000LL);
  EXPECT_EQ(day.endMs, kNoonUtc + 4 * 3600000LL - 1);
  EXPECT_TRUE(day.Contains(day.startMs));
  EXPECT_TRUE(day.Contains(day.endMs));
  EXPECT_FALSE(day.Contains(day.endMs + 1));
  EXPECT_FALSE(day.Contains(day.startMs - 1));
}

TEST(LocalTimeTest, DaysFollowDaylightSavingChanges) {
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::int64_t springForwardNoon = 1774785600000;  // 2026-03-29T12:00:00Z, a 23-hour day
  const LocalDay day = LocalDayOf(springForwardNoon);
  EXPECT_EQ(day.endMs + 1 - day.startMs, 23 * 3600000LL);
}

TEST(ReportLogTest, ReadsTimesAndRefusesKeysThatCouldRewriteTheFile) {
  testing_support::TempDir folder;
  const auto file = folder / "config.ini";
  std::ofstream(file) << "[report]\nweb_diablo4_share_click=1765800000000\nbroken=yesterday\n";
  const ReportLog log(file);
  EXPECT_EQ(log.LastReportTime("web_diablo4_share_click"), 1765800000000);
  EXPECT_EQ(log.LastReportTime("broken"), 0);
  EXPECT_EQ(log.LastReportTime("never_sent"), 0);
  log.RecordReport("never_sent", 42);
  EXPECT_EQ(log.LastReportTime("never_sent"), 42);

  EXPECT_TRUE(ReportLog::IsUsableKey("web_diablo4_icon_click_helltide"));
  const std::string unusable[] = {"a=b", "[emberwatch]", "a]", "a\nalpha", "a\r", std::string("a\0b", 3)};
  for (const std::string& key : unusable) {
    EXPECT_FALSE(ReportLog::IsUsableKey(key)) << key;
  }
}

}  // namespace
}  // namespace data
