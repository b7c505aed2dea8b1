#include "EventSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "WorldEventSnapshot.h"

namespace data {
namespace {

constexpr const char* kAnnouncedBoss =
    R"({"helltideStatus":true,"helltideLeftTime":3600000,"legionStatus":false,"legionLeftTime":125000,)"
    R"("worldBossStatus":0,"worldBossLeftTime":3600000,"worldBossLocation":"x"})";

TEST(EventScheduleTest, ReadsStatusesLeftTimesAndAnnouncements) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(kAnnouncedBoss));
  const ScheduleSnapshot expected =
      testing_support::WorldEventSnapshot({.status = kEventUnderWay, .leftTime = 3600000}, {.leftTime = 125000},
                                      {.status = kEventAnnounced, .leftTime = 3600000, .location = "x"});
  EXPECT_EQ(schedule.GetSnapshot(), expected);
  EXPECT_EQ(schedule.SmallestLeftTime(), 125000);
}

struct StatusCase {
  const char* body;
  std::int32_t legionStatus;
  std::int32_t worldBossStatus;
};

TEST(EventScheduleTest, StatusConversionsAndLocations) {
  const StatusCase cases[] = {
      {R"({"legionStatus":true,"worldBossStatus":1})", kEventUnderWay, kEventUnderWay},
      {R"({"legionStatus":null,"worldBossStatus":0.0})", kEventQuiet, kEventQuiet},
      {R"({"legionStatus":false,"legionLocation":"Kyovashad"})", kEventAnnounced, kEventQuiet},
      {R"({"worldBossStatus":false,"worldBossLocation":""})", kEventQuiet, kEventQuiet},
      {R"({"worldBossStatus":false,"worldBossLocation":null})", kEventQuiet, kEventQuiet},
      // An event under way stays under way whatever location is named.
      {R"({"legionStatus":true,"legionLocation":"Kyovashad"})", kEventUnderWay, kEventQuiet},
  };
  for (const StatusCase& c : cases) {
    EventSchedule schedule;
    EXPECT_TRUE(schedule.Parse(c.body)) << c.body;
    EXPECT_EQ(schedule.GetSnapshot().StatusOf(WatchedEvent::kLegion), c.legionStatus) << c.body;
    EXPECT_EQ(schedule.GetSnapshot().StatusOf(WatchedEvent::kWorldBoss), c.worldBossStatus) << c.body;
  }
}

TEST(EventScheduleTest, LocationsAreKeptAsNamedByTheLastDocument) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(R"({"legionStatus":true,"legionLocation":"Kyovashad","worldBossLocation":"Ashava"})"));
  EXPECT_EQ(schedule.GetSnapshot().LocationOf(WatchedEvent::kLegion), "Kyovashad");
  EXPECT_EQ(schedule.GetSnapshot().LocationOf(WatchedEvent::kWorldBoss), "Ashava");
  EXPECT_EQ(schedule.GetSnapshot().LocationOf(WatchedEvent::kHelltide), "");
  ASSERT_TRUE(schedule.Parse(R"({"legionStatus":true,"legionLocation":7})"));
  EXPECT_EQ(schedule.GetSnapshot().LocationOf(WatchedEvent::kLegion), "");
  EXPECT_EQ(schedule.GetSnapshot().LocationOf(WatchedEvent::kWorldBoss), "");
}

TEST(EventScheduleTest, MemberOfWrongTypeStopsReadingThere) {
  EventSchedule schedule;
  EXPECT_FALSE(schedule.Parse(
      R"({"helltideStatus":true,"helltideLeftTime":5000,"legionStatus":"yes","legionLeftTime":7000,)"
      R"("worldBossStatus":true,"worldBossLeftTime":9000})"));
  const ScheduleSnapshot s = schedule.GetSnapshot();
  EXPECT_EQ(s.StatusOf(WatchedEvent::kHelltide), kEventUnderWay);
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kHelltide), 5000);
  EXPECT_EQ(s.StatusOf(WatchedEvent::kLegion), kEventQuiet);
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kLegion), kNoLeftTime);
  EXPECT_EQ(s.StatusOf(WatchedEvent::kWorldBoss), kEventQuiet);
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kWorldBoss), kNoLeftTime);
}

TEST(EventScheduleTest, LocationThatIsNotTextStopsReading) {
  EventSchedule schedule;
  EXPECT_FALSE(schedule.Parse(R"({"worldBossStatus":false,"worldBossLocation":12})"));
  EXPECT_EQ(schedule.GetSnapshot().StatusOf(WatchedEvent::kWorldBoss), kEventQuiet);
  // World Boss's location is read before Legion's.
  EXPECT_FALSE(schedule.Parse(R"({"legionLocation":"Kyovashad","worldBossLocation":12})"));
  EXPECT_EQ(schedule.GetSnapshot().StatusOf(WatchedEvent::kLegion), kEventQuiet);
}

TEST(EventScheduleTest, AbsentMembersKeepTheirValues) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(kAnnouncedBoss));
  ASSERT_TRUE(schedule.Parse(R"({"legionLeftTime":42000})"));
  const ScheduleSnapshot s = schedule.GetSnapshot();
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kLegion), 42000);
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kHelltide), 3600000);
  EXPECT_EQ(s.StatusOf(WatchedEvent::kWorldBoss), kEventAnnounced);
}

TEST(EventScheduleTest, BodiesThatAreNotObjectsChangeNoValue) {
  for (const char* body : {"[1,2]", "not json", "", "{\"helltideLeftTime\":5", "42"}) {
    EventSchedule schedule;
    ASSERT_TRUE(schedule.Parse(kAnnouncedBoss));
    EXPECT_FALSE(schedule.Parse(body)) << body;
    EXPECT_EQ(schedule.GetSnapshot().LeftTimeOf(WatchedEvent::kHelltide), 3600000) << body;
  }
}

TEST(EventScheduleTest, NestingDeeperThanTheReaderAllowsIsRefusedNotThrown) {
  EventSchedule schedule;
  EXPECT_FALSE(schedule.Parse("{\"helltideLeftTime\":" + std::string(5000, '[')));
  EXPECT_EQ(schedule.GetSnapshot().LeftTimeOf(WatchedEvent::kHelltide), kNoLeftTime);
}

TEST(EventScheduleTest, CommentsAreAllowed) {
  EventSchedule schedule;
  EXPECT_TRUE(schedule.Parse("{ // next change\n \"helltideLeftTime\": 1000 /* ms */ }"));
  EXPECT_EQ(schedule.GetSnapshot().LeftTimeOf(WatchedEvent::kHelltide), 1000);
}

TEST(EventScheduleTest, TickCountsDownPastZeroAndStopsAtNoValue) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(R"({"helltideLeftTime":999,"legionLeftTime":500,"worldBossLeftTime":0})"));
  schedule.TickSecond();
  ScheduleSnapshot s = schedule.GetSnapshot();
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kHelltide), kNoLeftTime);  // 999 lands on "no value"...
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kLegion), -500);
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kWorldBoss), -1000);
  schedule.TickSecond();
  s = schedule.GetSnapshot();
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kHelltide), kNoLeftTime);  // ...and is not counted further
  EXPECT_EQ(s.LeftTimeOf(WatchedEvent::kLegion), -1500);
}

TEST(EventScheduleTest, TickHoldsAtTheLowestValueInsteadOfWrapping) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t before;
    std::int64_t after;
  } cases[] = {
      {kMin, kMin},         {kMin + 1, kMin},     {kMin + 999, kMin},   {kMin + 1000, kMin},
      {kMin + 1001, kMin + 1}, {kMax, kMax - 1000}, {999, kNoLeftTime},  {kNoLeftTime, kNoLeftTime},
      {1000, 0},            {0, -1000},           {-2, -1002},          {3600000, 3599000},
  };
  for (const auto& c : cases) {
    EventSchedule schedule;
    ASSERT_TRUE(schedule.Parse(R"({"legionLeftTime":)" + std::to_string(c.before) + "}")) << c.before;
    ASSERT_EQ(schedule.GetSnapshot().LeftTimeOf(WatchedEvent::kLegion), c.before);
    schedule.TickSecond();
    EXPECT_EQ(schedule.GetSnapshot().LeftTimeOf(WatchedEvent::kLegion), c.after) << c.before;
  }
}

TEST(EventScheduleTest, EventDataJsonBeforeAnyPollHoldsOnlyTheLeftTimes) {
  EventSchedule schedule;
  EXPECT_EQ(schedule.GetEventDataJson(), "{\"helltideLeftTime\":-1,\"legionLeftTime\":-1,\"worldBossLeftTime\":-1}\n");
}

TEST(EventScheduleTest, EventDataJsonCarriesCountedDownTimesAndServerStatuses) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(kAnnouncedBoss));
  schedule.TickSecond();
  EXPECT_EQ(schedule.GetEventDataJson(),
            "{\"helltideLeftTime\":3599000,\"helltideStatus\":true,\"legionLeftTime\":124000,"
            "\"legionStatus\":false,\"worldBossLeftTime\":3599000,\"worldBossLocation\":\"x\","
            "\"worldBossStatus\":0}\n");
}

TEST(EventScheduleTest, EventDataJsonOfAnArrayIsEmptyObjectUntilNextObject) {
  EventSchedule schedule;
  schedule.Parse("[1,2,3]");
  EXPECT_EQ(schedule.GetEventDataJson(), "{}");
  ASSERT_TRUE(schedule.Parse(R"({"legionLeftTime":60000})"));
  EXPECT_EQ(schedule.GetEventDataJson(),
            "{\"helltideLeftTime\":-1,\"legionLeftTime\":60000,\"worldBossLeftTime\":-1}\n");
}

TEST(EventScheduleTest, ResetLeftTimesKeepsStatuses) {
  EventSchedule schedule;
  ASSERT_TRUE(schedule.Parse(kAnnouncedBoss));
  schedule.ResetLeftTimes();
  // Every left time "no value".
  const ScheduleSnapshot expected =
      testing_support::WorldEventSnapshot({.status = kEventUnderWay}, {},
                                      {.status = kEventAnnounced, .location = "x"});
  EXPECT_EQ(schedule.GetSnapshot(), expected);
}

}  // namespace
}  // namespace data
