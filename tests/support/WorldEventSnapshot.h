#pragma once

#include <array>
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

// Which of `snapshot`'s events are predicted, indexed by WatchedEvent.
inline std::array<bool, data::kWatchedEventCount> PredictedEvents(const data::ScheduleSnapshot& snapshot) {
  std::array<bool, data::kWatchedEventCount> predicted{};
  for (std::size_t i = 0; i < predicted.size(); ++i) {
    predicted[i] = snapshot.events[i].isPredicted;
  }
  return predicted;
}

}  // namespace testing_support
