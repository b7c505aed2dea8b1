// Arbitrary texts as messages of the engine: reading one never crashes or
// throws, and what is read is an answer (with an id) or an event (with a
// method), never neither.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/EngineMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message = browser::engine::EngineMessage::Read(std::string_view(reinterpret_cast<const char*>(data), size));
  if (message && !message->id && message->method.empty()) {
    __builtin_trap();
  }
  return 0;
}
