#include "ScheduleSnapshot.h"

namespace data {

std::int32_t ScheduleSnapshot::StatusOf(WatchedEvent event) const {
  switch (event) {
    case WatchedEvent::kHelltide:
      return helltideActive ? kEventUnderWay : kEventQuiet;
    case WatchedEvent::kLegion:
      return legionStatus;
    case WatchedEvent::kWorldBoss:
      return worldBossStatus;
    case WatchedEvent::kLilith:
      break;
  }
  return kEventQuiet;
}

std::int64_t ScheduleSnapshot::LeftTimeOf(WatchedEvent event) const {
  switch (event) {
    case WatchedEvent::kHelltide:
      return helltideLeftTime;
    case WatchedEvent::kLegion:
      return legionLeftTime;
    case WatchedEvent::kWorldBoss:
      return worldBossLeftTime;
    case WatchedEvent::kLilith:
      break;
  }
  return kNoLeftTime;
}

}  // namespace data
