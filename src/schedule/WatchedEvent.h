#pragma once

#include <array>
#include <cstddef>

namespace schedule {

// The events the program follows, in the order the bar shows them: the
// game's three world events, and the Lilith altars, which have no cadence
// and no values in the event document.
enum class WatchedEvent : std::size_t { kHelltide, kLegion, kWorldBoss, kLilith };

inline constexpr std::size_t kWatchedEventCount = 4;

constexpr std::size_t IndexOf(WatchedEvent event) { return static_cast<std::size_t>(event); }

// A world event as the event document and the schedule file name it: its
// members are "<name>Status", "<name>LeftTime" and, for an event whose
// location is named ahead of its start, "<name>Location".
struct WorldEventNames {
  WatchedEvent event;
  const char* name;
  bool hasLocation;
};

inline constexpr std::array<WorldEventNames, 3> kWorldEvents{{
    {WatchedEvent::kHelltide, "helltide", false},
    {WatchedEvent::kLegion, "legion", true},
    {WatchedEvent::kWorldBoss, "worldBoss", true},
}};

}  // namespace schedule
