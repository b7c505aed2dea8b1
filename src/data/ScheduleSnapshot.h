#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "WatchedEvents.h"

namespace data {

// Legion and World Boss statuses.
constexpr std::int32_t kEventQuiet = 0;
constexpr std::int32_t kEventUnderWay = 1;
constexpr std::int32_t kEventAnnounced = 4095;  // quiet, but its location is named

// Left times are milliseconds; this stands for "no value".
constexpr std::int64_t kNoLeftTime = -1;

// The schedule values, read together.
struct ScheduleSnapshot {
  bool helltideActive = false;
  std::int64_t helltideLeftTime = kNoLeftTime;
  std::int32_t legionStatus = kEventQuiet;
  std::int64_t legionLeftTime = kNoLeftTime;
  std::int32_t worldBossStatus = kEventQuiet;
  std::int64_t worldBossLeftTime = kNoLeftTime;
  // Where Legion and World Boss take place, as the feed names it (UTF-8);
  // empty when it names none.
  std::string legionLocation;
  std::string worldBossLocation;
  // Which events' values are predicted from the game's cadence because the
  // feed could not tell; indexed by WatchedEvent.
  std::array<bool, kWatchedEventCount> predicted{};

  // An event's status, left time and location; the altars have none.
  std::int32_t StatusOf(WatchedEvent event) const;
  std::int64_t LeftTimeOf(WatchedEvent event) const;
  const std::string& LocationOf(WatchedEvent event) const;
  bool IsPredicted(WatchedEvent event) const { return predicted[IndexOf(event)]; }
  // Sets an event's values (Helltide has no location; the altars nothing).
  void Set(WatchedEvent event, std::int32_t status, std::int64_t leftTime, const std::string& location);

  bool operator==(const ScheduleSnapshot&) const = default;
};

}  // namespace data
