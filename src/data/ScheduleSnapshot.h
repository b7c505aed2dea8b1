#pragma once

#include <cstdint>

#include "WatchedEvents.h"

namespace data {

// Legion and World Boss statuses.
constexpr std::int32_t kEventQuiet = 0;
constexpr std::int32_t kEventUnderWay = 1;
constexpr std::int32_t kEventAnnounced = 4095;  // quiet, but its location is named

// Left times are milliseconds; this stands for "no value".
constexpr std::int64_t kNoLeftTime = -1;

// The six schedule values, read together.
struct ScheduleSnapshot {
  bool helltideActive = false;
  std::int64_t helltideLeftTime = kNoLeftTime;
  std::int32_t legionStatus = kEventQuiet;
  std::int64_t legionLeftTime = kNoLeftTime;
  std::int32_t worldBossStatus = kEventQuiet;
  std::int64_t worldBossLeftTime = kNoLeftTime;

  // An event's status and left time; the altars have neither.
  std::int32_t StatusOf(WatchedEvent event) const;
  std::int64_t LeftTimeOf(WatchedEvent event) const;

  bool operator==(const ScheduleSnapshot&) const = default;
};

}  // namespace data
