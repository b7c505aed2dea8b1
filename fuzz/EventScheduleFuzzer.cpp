// Arbitrary poll bodies: reading them, counting down and writing the
// document back must never crash, and what is written is "{}" (a document
// that is not an object) or one line ending with a line feed. Every tick
// takes exactly one second from each left time that has a value, or holds it
// at the lowest 64-bit value; it never wraps.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "EventSchedule.h"

namespace {

constexpr int kTicks = 3;

bool IsOneTick(std::int64_t before, std::int64_t after) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  if (before == data::kNoLeftTime) {
    return after == data::kNoLeftTime;
  }
  return before < kLowest + 1000 ? after == kLowest : after == before - 1000;
}

bool IsOneTick(const data::ScheduleSnapshot& before, const data::ScheduleSnapshot& after) {
  for (std::size_t i = 0; i < before.events.size(); ++i) {
    if (!IsOneTick(before.events[i].leftTime, after.events[i].leftTime)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  data::EventSchedule schedule;
  schedule.Parse(std::string(reinterpret_cast<const char*>(data), size));
  for (int tick = 0; tick < kTicks; ++tick) {
    const data::ScheduleSnapshot before = schedule.GetSnapshot();
    schedule.TickSecond();
    if (!IsOneTick(before, schedule.GetSnapshot())) {
      __builtin_trap();
    }
  }
  schedule.SmallestLeftTime();
  const std::string written = schedule.GetEventDataJson();
  const bool oneLine = !written.empty() && written.find('\n') == written.size() - 1;
  if (written != "{}" && !oneLine) {
    __builtin_trap();
  }
  return 0;
}
