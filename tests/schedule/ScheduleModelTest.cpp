#include "ScheduleModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "JsonText.h"
#include "TempDir.h"

namespace schedule {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

// The test model: every event's occurrence 0 starts at its anchor.
constexpr const char* kTestModel = R"({
  "helltide": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 3600000, "durationMs": 3300000},
  "legion": {"anchor": "2024-03-01T00:10:00Z", "periodMs": 1500000, "durationMs": 300000, "leadMs": 300000,
             "locations": ["North", "East", "South"]},
  "worldBoss": {"anchor": "2024-03-01T01:30:00Z", "periodMs": 12600000, "durationMs": 900000, "leadMs": 3600000,
                "locations": ["Ashava", "Avarice", "Wandering Death"]}
})";

// The same numbers as kTestModel, by event.
struct Cadence {
  std::int64_t periodMs;
  std::int64_t durationMs;
  // How long before a start the location is already given; 0 means the event has no location to
  // announce.
  std::int64_t leadMs;
};

Cadence TestCadence(WatchedEvent event) {
  switch (event) {
    case WatchedEvent::kHelltide:
      return {kHour, 55 * kMinute, 0};
    case WatchedEvent::kLegion:
      return {25 * kMinute, 5 * kMinute, 5 * kMinute};
    case WatchedEvent::kWorldBoss:
      return {210 * kMinute, 15 * kMinute, kHour};
    case WatchedEvent::kLilith:
      break;
  }
  return {};
}

// Reads the date as UTC, whatever the machine's time zone, because sys_days counts days of the
// system clock. March 1 2024 with 10min gives 1709251200000 + 600000 = 1709251800000.
std::int64_t Utc(year_month_day date, milliseconds timeOfDay = 0ms) {
  return duration_cast<milliseconds>((sys_days{date} + timeOfDay).time_since_epoch()).count();
}

// The temporary stream is flushed and closed at the end of the statement, so the text is on disk
// before a caller loads it. Binary mode keeps the byte count equal to text.size(), which the size
// limit tests depend on.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// GoogleTest builds a new fixture for each test, so a test never sees a schedule.json left by
// another. Within one test, each load or refusal overwrites the same file.
class ScheduleModelTest : public ::testing::Test {
 protected:
  ScheduleModel LoadText(const std::string& text) {
    WriteFile(file_, text);
    std::string error;
    std::optional<ScheduleModel> model = ScheduleModel::Load(file_, error);
    // An ASSERT cannot be used in a function that returns a value. This records the reason for a
    // failed load, and value() below then throws, which ends the test instead of letting it go on
    // without a model.
    EXPECT_TRUE(model.has_value()) << error;
    return model.value();
  }

  // The error Load gives for `text`; fails the test when the text loads.
  std::string RefusalOf(const std::string& text) {
    WriteFile(file_, text);
    std::string error;
    // Only the first 200 characters are shown, because the oversized case passes more than a
    // megabyte of text.
    EXPECT_FALSE(ScheduleModel::Load(file_, error).has_value()) << text.substr(0, 200);
    return error;
  }

  // Has to stay above file_, whose initializer uses it; members are initialized in the order they
  // are declared.
  testing_support::TempDir dir_;
  std::filesystem::path file_ = dir_ / "schedule.json";
};

// Known starts, worked out by hand from the anchors and periods of kTestModel.
struct KnownStart {
  WatchedEvent event;
  std::int64_t startMs;
  const char* location;  // "" for Helltide
  const char* what;
};

const std::vector<KnownStart>& KnownStarts() {
  static const std::vector<KnownStart> starts = {
      {WatchedEvent::kHelltide, Utc(2024y / March / 1), "", "helltide at its anchor"},
      {WatchedEvent::kHelltide, Utc(2024y / March / 1, 23h), "", "helltide late in the day"},
      {WatchedEvent::kHelltide, Utc(2024y / March / 2), "", "helltide at midnight"},
      {WatchedEvent::kHelltide, Utc(2024y / February / 29, 13h), "", "helltide before its anchor"},
      {WatchedEvent::kLegion, Utc(2024y / March / 1, 10min), "North", "legion at its anchor"},
      {WatchedEvent::kLegion, Utc(2024y / March / 1, 35min), "East", "legion's second occurrence"},
      {WatchedEvent::kLegion, Utc(2024y / March / 1, 23h + 55min), "North", "legion running across midnight"},
      {WatchedEvent::kLegion, Utc(2024y / March / 2, 20min), "East", "legion's first start of the next day"},
      {WatchedEvent::kLegion, Utc(2024y / February / 29, 23h + 45min), "South", "legion before its anchor"},
      {WatchedEvent::kLegion, Utc(2024y / February / 29, 23h + 20min), "East", "legion two before its anchor"},
      {WatchedEvent::kWorldBoss, Utc(2024y / March / 1, 1h + 30min), "Ashava", "world boss at its anchor"},
      {WatchedEvent::kWorldBoss, Utc(2024y / March / 1, 5h), "Avarice", "world boss's second occurrence"},
      {WatchedEvent::kWorldBoss, Utc(2024y / March / 1, 22h + 30min), "Ashava", "world boss's seventh occurrence"},
      {WatchedEvent::kWorldBoss, Utc(2024y / March / 2, 2h), "Avarice", "world boss after midnight"},
      {WatchedEvent::kWorldBoss, Utc(2024y / February / 29, 22h), "Wandering Death", "world boss before its anchor"},
  };
  return starts;
}

// What the model must say at an offset from a known start.
struct Probe {
  // Negative before the start.
  std::int64_t offsetMs;
  bool isUnderWay;
  // Counts to the end while the event is under way, otherwise to the next start.
  std::int64_t leftMs;
  // Whether the location must be given; when false the model has to answer with an empty one.
  bool isNamed;
  const char* what;
};

// Places probes on both sides of each edge, which shows that the start belongs to the occurrence
// and the end does not. For Legion, offset 299999 is under way with 1 ms left, while 300000 is
// over with 1500000 - 300000 = 1200000 ms until the next start. That last probe expects no name,
// so the lead must be shorter than the gap between occurrences.
std::vector<Probe> ProbesAround(const Cadence& c) {
  const bool isAnnounced = c.leadMs > 0;
  std::vector<Probe> probes = {
      {-1, false, 1, isAnnounced, "just before the start"},
      {0, true, c.durationMs, isAnnounced, "exactly at the start"},
      {c.durationMs / 2, true, c.durationMs - c.durationMs / 2, isAnnounced, "half way"},
      {c.durationMs - 1, true, 1, isAnnounced, "its last millisecond"},
      {c.durationMs, false, c.periodMs - c.durationMs, false, "exactly at the end"},
  };
  // With a lead of 0 the first of these probes would fall on the start itself and wrongly expect
  // the event not to be under way, so Helltide goes without them.
  if (isAnnounced) {
    probes.push_back({-c.leadMs, false, c.leadMs, true, "as the announcement begins"});
    probes.push_back({-c.leadMs - 1, false, c.leadMs + 1, false, "just before the announcement"});
  }
  return probes;
}

TEST_F(ScheduleModelTest, AgreesWithKnownStartTimes) {
  const ScheduleModel model = LoadText(kTestModel);
  for (const KnownStart& start : KnownStarts()) {
    for (const Probe& probe : ProbesAround(TestCadence(start.event))) {
      const EventState state = *model.StateAt(start.event, start.startMs + probe.offsetMs);
      SCOPED_TRACE(std::string(start.what) + ", " + probe.what);
      EXPECT_EQ(state.isUnderWay, probe.isUnderWay);
      EXPECT_EQ(state.leftMs, probe.leftMs);
      EXPECT_EQ(state.location, probe.isNamed ? start.location : "");
    }
  }
}

TEST_F(ScheduleModelTest, HelltideTurnsAtTheHourBoundary) {
  struct Case {
    std::int64_t nowMs;
    bool isActive;
    std::int64_t leftMs;
  };
  const Case cases[] = {
      {Utc(2024y / March / 1, 23h + 30min), true, 25 * kMinute},
      {Utc(2024y / March / 1, 23h + 54min + 59s + 999ms), true, 1},
      {Utc(2024y / March / 1, 23h + 55min), false, 5 * kMinute},
      {Utc(2024y / March / 1, 23h + 59min + 59s + 999ms), false, 1},
      {Utc(2024y / March / 2), true, 55 * kMinute},
      {Utc(2024y / March / 2, 1s), true, 55 * kMinute - 1000},
  };
  const ScheduleModel model = LoadText(kTestModel);
  for (const Case& c : cases) {
    const EventState state = *model.StateAt(WatchedEvent::kHelltide, c.nowMs);
    EXPECT_EQ(state.isUnderWay, c.isActive) << c.nowMs;
    EXPECT_EQ(state.leftMs, c.leftMs) << c.nowMs;
    EXPECT_EQ(state.location, "") << c.nowMs;
  }
}

TEST_F(ScheduleModelTest, TheAltarsHaveNoCadence) {
  EXPECT_FALSE(LoadText(kTestModel).StateAt(WatchedEvent::kLilith, Utc(2024y / March / 1)));
}

TEST_F(ScheduleModelTest, DocumentHoldsEveryMemberAndLocationsOnlyWhenNamed) {
  struct Case {
    std::int64_t nowMs;
    const char* expected;
  };
  const Case cases[] = {
      // Legion quiet ten minutes before its start; World Boss announced 40 minutes before.
      {Utc(2024y / March / 1, 50min),
       R"({"currrentTime":1709254200000,"helltideLeftTime":300000,"helltideStatus":true,)"
       R"("legionLeftTime":600000,"legionStatus":false,"worldBossLeftTime":2400000,)"
       R"("worldBossLocation":"Ashava","worldBossStatus":false})"},
      // Legion under way keeps its location; World Boss quiet well before its announcement.
      {Utc(2024y / March / 1, 2h + 42min),
       R"({"currrentTime":1709260920000,"helltideLeftTime":780000,"helltideStatus":true,)"
       R"("legionLeftTime":180000,"legionLocation":"North","legionStatus":true,)"
       R"("worldBossLeftTime":8280000,"worldBossStatus":false})"},
  };
  const ScheduleModel model = LoadText(kTestModel);
  for (const Case& c : cases) {
    EXPECT_EQ(json::CompactJsonText(model.DocumentAt(c.nowMs)), c.expected);
  }
}

TEST_F(ScheduleModelTest, BuiltInScheduleHasTodaysCadence) {
  std::string error;
  const std::optional<ScheduleModel> model = ScheduleModel::BuiltIn(error);
  ASSERT_TRUE(model.has_value()) << error;

  struct Case {
    WatchedEvent event;
    Cadence cadence;
  };
  const Case cases[] = {
      {WatchedEvent::kHelltide, {kHour, 55 * kMinute, 0}},
      {WatchedEvent::kLegion, {25 * kMinute, 5 * kMinute, 5 * kMinute}},
      {WatchedEvent::kWorldBoss, {210 * kMinute, 15 * kMinute, kHour}},
  };
  const std::int64_t someDay = Utc(2025y / June / 1, 7h + 3min);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    // The first start after someDay, found by following the left times.
    std::int64_t startMs = someDay + model->StateAt(c.event, someDay)->leftMs;
    if (model->StateAt(c.event, someDay)->isUnderWay) {
      startMs += model->StateAt(c.event, startMs)->leftMs;
    }
    for (const std::int64_t nextMs : {startMs, startMs + c.cadence.periodMs}) {
      EXPECT_TRUE(model->StateAt(c.event, nextMs)->isUnderWay);
      EXPECT_EQ(model->StateAt(c.event, nextMs)->leftMs, c.cadence.durationMs);
      EXPECT_EQ(model->StateAt(c.event, nextMs - 1)->leftMs, 1);
    }
    EXPECT_EQ(model->StateAt(c.event, startMs - c.cadence.leadMs)->location.empty(), c.cadence.leadMs == 0);
    EXPECT_EQ(model->StateAt(c.event, startMs - c.cadence.leadMs - 1)->location, "");
  }
  EXPECT_TRUE(model->StateAt(WatchedEvent::kHelltide, Utc(2025y / June / 1, 10h))->isUnderWay);
  EXPECT_EQ(model->StateAt(WatchedEvent::kHelltide, Utc(2025y / June / 1, 10h))->leftMs, 55 * kMinute);
}

TEST_F(ScheduleModelTest, RefusesBadModelsNamingTheMember) {
  struct Case {
    const char* what;
    std::function<void(Json::Value&)> spoil;
    const char* fault;
  };
  const Case cases[] = {
      {"missing event", [](Json::Value& m) { m.removeMember("worldBoss"); }, "worldBoss is missing"},
      {"event not an object", [](Json::Value& m) { m["legion"] = 5; }, "legion must be an object"},
      {"unknown event", [](Json::Value& m) { m["helltides"] = Json::objectValue; }, "helltides is not a member"},
      {"missing number", [](Json::Value& m) { m["legion"].removeMember("periodMs"); }, "legion.periodMs is missing"},
      {"missing locations", [](Json::Value& m) { m["worldBoss"].removeMember("locations"); },
       "worldBoss.locations is missing"},
      {"lead on helltide", [](Json::Value& m) { m["helltide"]["leadMs"] = 1; }, "helltide.leadMs is not a member"},
      {"zero period", [](Json::Value& m) { m["legion"]["periodMs"] = 0; }, "legion.periodMs must be"},
      {"period over a week", [](Json::Value& m) { m["legion"]["periodMs"] = Json::Int64{8 * 24 * kHour}; },
       "legion.periodMs must be"},
      {"negative duration", [](Json::Value& m) { m["legion"]["durationMs"] = -300000; }, "legion.durationMs must be"},
      {"duration equal to period", [](Json::Value& m) { m["helltide"]["durationMs"] = 3600000; },
       "helltide.durationMs must be"},
      {"duration over period", [](Json::Value& m) { m["worldBoss"]["durationMs"] = 12600001; },
       "worldBoss.durationMs must be"},
      {"fractional number", [](Json::Value& m) { m["helltide"]["periodMs"] = 3600000.5; },
       "helltide.periodMs must be"},
      {"number as text", [](Json::Value& m) { m["helltide"]["periodMs"] = "3600000"; }, "helltide.periodMs must be"},
      {"zero lead", [](Json::Value& m) { m["legion"]["leadMs"] = 0; }, "legion.leadMs must be"},
      {"lead reaching the previous end", [](Json::Value& m) { m["worldBoss"]["leadMs"] = Json::Int64{195 * kMinute}; },
       "worldBoss.leadMs must be"},
      {"empty locations", [](Json::Value& m) { m["legion"]["locations"] = Json::arrayValue; },
       "legion.locations must be"},
      {"empty location", [](Json::Value& m) { m["worldBoss"]["locations"][1] = ""; }, "worldBoss.locations must be"},
      {"location not text", [](Json::Value& m) { m["worldBoss"]["locations"][0] = 7; }, "worldBoss.locations must be"},
      {"locations not a list", [](Json::Value& m) { m["legion"]["locations"] = "North"; }, "legion.locations must be"},
      {"anchor on a day that does not exist", [](Json::Value& m) { m["legion"]["anchor"] = "2023-02-29T00:10:00Z"; },
       "legion.anchor must be"},
      {"anchor with an offset", [](Json::Value& m) { m["helltide"]["anchor"] = "2024-03-01T00:00:00+01:00"; },
       "helltide.anchor must be"},
      {"anchor hour 24", [](Json::Value& m) { m["helltide"]["anchor"] = "2024-03-01T24:00:00Z"; },
       "helltide.anchor must be"},
      {"anchor as a number", [](Json::Value& m) { m["helltide"]["anchor"] = Json::Int64{1709251200000}; },
       "helltide.anchor must be"},
      {"anchor before 1970", [](Json::Value& m) { m["helltide"]["anchor"] = "1969-12-31T23:00:00Z"; },
       "helltide.anchor must be"},
  };
  for (const Case& c : cases) {
    Json::Value model = json::ParseJsonObject(kTestModel).value();
    c.spoil(model);
    const std::string error = RefusalOf(json::CompactJsonText(model));
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(file_.string()), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(ScheduleModelTest, RefusesFilesThatAreNoModel) {
  // Sound JSON followed by spaces, longer than the limit by the length of the model. Nothing but
  // its size can be the reason for refusing it.
  const std::string padded = std::string(kTestModel) + std::string(ScheduleModel::kMaxFileBytes, ' ');
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"not JSON", R"({"helltide": {"anchor": )", "is not a JSON object"},
      {"a list", "[]", "is not a JSON object"},
      {"empty", "", "is not a JSON object"},
      {"too large", padded, "is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    const std::string error = RefusalOf(c.text);
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(file_.string()), std::string::npos) << c.what << ": " << error;
  }
}

// A missing file and a directory must give the same message, with the path in front.
TEST_F(ScheduleModelTest, RefusesWhatCannotBeRead) {
  for (const std::filesystem::path& path : {dir_ / "absent.json", dir_.Path()}) {
    std::string error;
    EXPECT_FALSE(ScheduleModel::Load(path, error).has_value()) << path;
    EXPECT_NE(error.find(path.string() + ": cannot be read"), std::string::npos) << error;
  }
}

TEST_F(ScheduleModelTest, LoadsAFileOfExactlyTheLimit) {
  const std::string model = kTestModel;
  const ScheduleModel loaded = LoadText(model + std::string(ScheduleModel::kMaxFileBytes - model.size(), ' '));
  EXPECT_EQ(loaded.StateAt(WatchedEvent::kLegion, Utc(2024y / March / 1, 10min))->leftMs, 5 * kMinute);
}

}  // namespace
}  // namespace schedule
