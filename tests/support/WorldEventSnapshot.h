#pragma once

#include <utility>

#include "ScheduleSnapshot.h"

namespace testing_support {

// A schedule snapshot from the three world events' values; the altars keep
// none.
inline data::ScheduleSnapshot WorldEventSnapshot(data::EventValues helltide, data::EventValues legion,
                                                 data::EventValues worldBoss) {
  data::ScheduleSnapshot snapshot;
  snapshot.Of(data::WatchedEvent::kHelltide) = std::move(helltide);
  snapshot.Of(data::WatchedEvent::kLegion) = std::move(legion);
  snapshot.Of(data::WatchedEvent::kWorldBoss) = std::move(worldBoss);
  return snapshot;
}

}  // namespace testing_support
