#include "EventReminder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "Translation.h"

namespace ui {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
// Starts this many minutes apart are the same start: rounding a left time
// that a poll moved by seconds can land on the next minute.
constexpr std::int64_t kSameStartMinutes = 1;
// A start seen ahead counts as the one that begins when the event turns up
// within this window around it; an older one was missed (values unknown
// meanwhile) and is not announced late.
constexpr std::int64_t kBegunEarlyMs = kMinuteMs;
constexpr std::int64_t kBegunLateMs = 5 * kMinuteMs;

// What a reminder looks like.
constexpr char kIconName[] = "emberwatch";
constexpr char kSoundName[] = "message-new-instant";
constexpr int kExpiryMs = 30'000;

// The texts, translated: the event's title and the whole minutes left.
constexpr char kAheadText[] = "%s %lld分钟后开始";
constexpr char kBegunText[] = "%s 已开始";
constexpr char kLocationSeparator[] = " · ";
constexpr std::size_t kLongestText = 512;

// `format` in the user's language, filled in with the title (and minutes).
std::string Filled(const char* format, const std::string& title, long long minutes = 0) {
  char text[kLongestText];
  std::snprintf(text, sizeof text, os::Translate(format).c_str(), title.c_str(), minutes);
  return text;
}

std::int64_t MinuteOf(std::int64_t ms) { return (ms + kMinuteMs / 2) / kMinuteMs; }

bool IsSameStart(const std::optional<std::int64_t>& known, std::int64_t start) {
  return known && std::llabs(*known - start) <= kSameStartMinutes;
}

bool IsAround(std::int64_t nowMs, std::int64_t startMinute) {
  const std::int64_t startMs = startMinute * kMinuteMs;
  return nowMs >= startMs - kBegunEarlyMs && nowMs <= startMs + kBegunLateMs;
}

std::string WithLocation(std::string summary, const std::string& location) {
  return location.empty() ? summary : summary + kLocationSeparator + location;
}

os::DesktopNotification Reminder(std::string summary) {
  return {.summary = std::move(summary), .iconName = kIconName, .expiryMs = kExpiryMs, .soundName = kSoundName};
}

}  // namespace

EventReminder::EventReminder(os::Clock& clock, ShowNotification show) : clock_(clock), show_(std::move(show)) {}

void EventReminder::Check(const data::ScheduleSnapshot& snapshot, const WatchedSet& watched, int leadMinutes) {
  if (leadMinutes <= 0) {
    return;
  }
  const std::int64_t nowMs = clock_.NowMs();
  for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
    if (info.isScheduled && watched[data::IndexOf(info.event)]) {
      CheckEvent(info.event, snapshot, leadMinutes, nowMs);
    }
  }
}

// Ahead of a start: its reminder once the start is near enough. Once it is
// due or the event is under way: the start's own reminder.
void EventReminder::CheckEvent(data::WatchedEvent event, const data::ScheduleSnapshot& snapshot, int leadMinutes,
                               std::int64_t nowMs) {
  const std::int64_t leftMs = snapshot.LeftTimeOf(event);
  if (leftMs == data::kNoLeftTime || snapshot.IsPredicted(event)) {
    return;
  }
  Starts& starts = starts_[data::IndexOf(event)];
  const std::string title = os::Translate(data::InfoOf(event).title);
  const std::string& location = snapshot.LocationOf(event);
  const bool isUnderWay = snapshot.StatusOf(event) == data::kEventUnderWay;
  if (!isUnderWay && leftMs > 0) {
    const std::int64_t start = MinuteOf(nowMs + leftMs);
    starts.upcoming = start;
    if (leftMs <= leadMinutes * kMinuteMs && !IsSameStart(starts.remindedAhead, start)) {
      starts.remindedAhead = start;
      const std::int64_t minutesLeft = (leftMs + kMinuteMs - 1) / kMinuteMs;
      show_(Reminder(WithLocation(Filled(kAheadText, title, minutesLeft), location)));
    }
  } else if (starts.upcoming && !IsSameStart(starts.remindedBegun, *starts.upcoming) &&
             IsAround(nowMs, *starts.upcoming)) {
    starts.remindedBegun = starts.upcoming;
    show_(Reminder(WithLocation(Filled(kBegunText, title), location)));
  }
}

}  // namespace ui
