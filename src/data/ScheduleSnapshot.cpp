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

const std::string& ScheduleSnapshot::LocationOf(WatchedEvent event) const {
  static const std::string kNowhere;
  switch (event) {
    case WatchedEvent::kLegion:
      return legionLocation;
    case WatchedEvent::kWorldBoss:
      return worldBossLocation;
    case WatchedEvent::kHelltide:
    case WatchedEvent::kLilith:
      break;
  }
  return kNowhere;
}

}  // namespace data
