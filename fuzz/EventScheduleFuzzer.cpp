// Arbitrary poll bodies: reading them, counting down and writing the
// document back must never crash, and what is written must be one line.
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
  if (written.empty() || written.find('\n') != written.size() - 1) {
    __builtin_trap();
  }
  return 0;
}
