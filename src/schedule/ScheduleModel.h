#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "WatchedEvent.h"

namespace schedule {

// Predicts the game's three world events from their cadence, read from a
// JSON file so that a season change is an edit of the file:
//
//   {
//     "helltide":  {"anchor": "2024-01-01T00:00:00Z", "periodMs": 3600000, "durationMs": 3300000},
//     "legion":    {"anchor": "2024-01-01T00:10:00Z", "periodMs": 1500000, "durationMs": 300000,
//                   "leadMs": 300000, "locations": ["Fractured Peaks", "Scosglen"]},
//     "worldBoss": {"anchor": "2024-01-01T01:30:00Z", "periodMs": 12600000, "durationMs": 900000,
//                   "leadMs": 3600000, "locations": ["Ashava - The Crucible, Fractured Peaks"]}
//   }
//
// An event starts at anchor + k * periodMs for every integer k (before the
// anchor too) and is under way for durationMs. "anchor" is a UTC instant
// written YYYY-MM-DDTHH:MM:SSZ (years 1970 to 9999). Legion and World Boss
// name their location leadMs before each start and keep it named until the
// end; occurrence k is at locations[k mod count], occurrence 0 starting at
// the anchor. Every member is required and no other is allowed; numbers are
// whole milliseconds with 0 < durationMs < periodMs <= 7 days and
// 0 < leadMs < periodMs - durationMs (so an announcement never overlaps the
// occurrence before); "locations" lists one or more non-empty texts.
//
// Usage: Load once, then ask for the state at any instant. A loaded model
// never changes, so any thread may call its const members at the same time.

// One event's cadence as the file gives it, the anchor in ms since 1970 UTC.
// Helltide has no lead and no locations.
struct EventCadence {
  std::int64_t anchorMs = 0;
  std::int64_t periodMs = 0;
  std::int64_t durationMs = 0;
  std::int64_t leadMs = 0;
  std::vector<std::string> locations;
};

// One event at one instant. leftMs counts to the end while under way, to the
// next start while quiet, and is always > 0: exactly at a start the event is
// under way for its whole duration, exactly at its end it is quiet. location
// is the occurrence's location from the announcement to the end, else empty.
struct EventState {
  bool isUnderWay = false;
  std::int64_t leftMs = 0;
  std::string location;
};

class ScheduleModel {
 public:
  // Indexed by WatchedEvent; the altars have none.
  using Cadences = std::array<std::optional<EventCadence>, kWatchedEventCount>;

  // Reads and checks the model file (at most kMaxFileBytes). Empty on any
  // fault, with `error` set to one line naming the file and what is wrong
  // (the member, when one is at fault).
  static std::optional<ScheduleModel> Load(const std::filesystem::path& file, std::string& error);
  // The same checks for a model's text; `error` names `origin` for the file.
  static std::optional<ScheduleModel> Parse(const std::string& text, const std::string& origin, std::string& error);
  // The model built in (the services' shipped schedule.json); the tests
  // keep it loading.
  static std::optional<ScheduleModel> BuiltIn(std::string& error);

  static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

  // `nowMs` is ms since 1970 UTC, as a real clock gives it. Empty for the
  // altars, which have no cadence.
  std::optional<EventState> StateAt(WatchedEvent event, std::int64_t nowMs) const;

  // The whole event document the client reads at `nowMs`: "helltideStatus",
  // "helltideLeftTime", "legionStatus", "legionLeftTime", "worldBossStatus",
  // "worldBossLeftTime", "currrentTime" (= nowMs; the client's spelling), and
  // "legionLocation" / "worldBossLocation" only while the state has one.
  Json::Value DocumentAt(std::int64_t nowMs) const;

 private:
  explicit ScheduleModel(Cadences cadences) : cadences_(std::move(cadences)) {}

  Cadences cadences_;
};

}  // namespace schedule
