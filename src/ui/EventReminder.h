#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "Clock.h"
#include "DesktopNotifier.h"
#include "ScheduleSnapshot.h"
#include "WatchedEvents.h"

namespace ui {

// Which events the player watches, by the events' index.
using WatchedSet = std::array<bool, data::kWatchedEventCount>;

// Reminds the player of a watched event's start: once when the start is
// the chosen number of minutes (or fewer) away, and once when it has come.
// The events with a schedule take part (Lilith's altars have none); an
// unknown left time, or one predicted from the game's cadence rather than
// told by the feed, reminds of nothing. A start is known by its instant
// (now plus the left time, to the minute), so a left time that a fresh poll
// moves by a few seconds never brings the same reminder again.
//
//   EventReminder reminder(clock, [&](os::DesktopNotification n) { notifier.Show(std::move(n)); });
//   // about once a second:
//   reminder.Check(manager.GetScheduleSnapshot(), watched, manager.GetRemindMinutes());
//
// UI thread only. `clock` must outlive the reminder.
class EventReminder {
 public:
  using ShowNotification = std::function<void(os::DesktopNotification)>;

  EventReminder(os::Clock& clock, ShowNotification show);

  // Shows what is due now. `leadMinutes` 0 (or less) reminds of nothing.
  void Check(const data::ScheduleSnapshot& snapshot, const WatchedSet& watched, int leadMinutes);

 private:
  // What is known of one event's starts, each a minute since 1970.
  struct Starts {
    std::optional<std::int64_t> upcoming;  // the last start seen ahead
    std::optional<std::int64_t> remindedAhead;
    std::optional<std::int64_t> remindedBegun;
  };

  void CheckEvent(data::WatchedEvent event, const data::ScheduleSnapshot& snapshot, int leadMinutes,
                  std::int64_t nowMs);

  os::Clock& clock_;
  const ShowNotification show_;
  std::array<Starts, data::kWatchedEventCount> starts_{};
};

}  // namespace ui
