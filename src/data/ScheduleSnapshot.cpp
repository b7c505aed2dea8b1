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

void ScheduleSnapshot::Set(WatchedEvent event, std::int32_t status, std::int64_t leftTime,
                           const std::string& location) {
  switch (event) {
    case WatchedEvent::kHelltide:
      helltideActive = status == kEventUnderWay;
      helltideLeftTime = leftTime;
      break;
    case WatchedEvent::kLegion:
      legionStatus = status;
      legionLeftTime = leftTime;
      legionLocation = location;
      break;
    case WatchedEvent::kWorldBoss:
      worldBossStatus = status;
      worldBossLeftTime = leftTime;
      worldBossLocation = location;
      break;
    case WatchedEvent::kLilith:
      break;
  }
}

}  // namespace data
