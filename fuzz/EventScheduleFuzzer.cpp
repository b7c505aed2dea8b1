// Arbitrary poll bodies: reading them, counting down and writing the
// document back must never crash, and what is written is "{}" (a document
// that is not an object) or one line ending with a line feed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "EventSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  data::EventSchedule schedule;
  schedule.Parse(std::string(reinterpret_cast<const char*>(data), size));
  schedule.TickSecond();
  schedule.SmallestLeftTime();
  const std::string written = schedule.GetEventDataJson();
  const bool oneLine = !written.empty() && written.find('\n') == written.size() - 1;
  if (written != "{}" && !oneLine) {
    __builtin_trap();
  }
  return 0;
}
