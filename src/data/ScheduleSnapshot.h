#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "WatchedEvents.h"

namespace data {

// Legion and World Boss statuses; Helltide is under way or quiet.
constexpr std::int32_t kEventQuiet = 0;
constexpr std::int32_t kEventUnderWay = 1;
constexpr std::int32_t kEventAnnounced = 4095;  // quiet, but its location is named

// Left times are milliseconds; this stands for "no value".
constexpr std::int64_t kNoLeftTime = -1;

// One event's schedule values; the altars keep the defaults.
struct EventValues {
  std::int32_t status = kEventQuiet;
  std::int64_t leftTime = kNoLeftTime;
  // Where Legion and World Boss take place, as the feed names it (UTF-8);
  // empty when it names none.
  std::string location;
  // Predicted from the game's cadence because the feed could not tell.
  bool isPredicted = false;

  bool operator==(const EventValues&) const = default;
};

// The schedule values, read together.
struct ScheduleSnapshot {
  std::array<EventValues, kWatchedEventCount> events{};

  EventValues& Of(WatchedEvent event) { return events[IndexOf(event)]; }
  const EventValues& Of(WatchedEvent event) const { return events[IndexOf(event)]; }
  std::int32_t StatusOf(WatchedEvent event) const { return Of(event).status; }
  std::int64_t LeftTimeOf(WatchedEvent event) const { return Of(event).leftTime; }
  const std::string& LocationOf(WatchedEvent event) const { return Of(event).location; }
  bool IsPredicted(WatchedEvent event) const { return Of(event).isPredicted; }

  bool operator==(const ScheduleSnapshot&) const = default;
};

}  // namespace data
