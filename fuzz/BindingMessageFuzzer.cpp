// Arbitrary payloads as a page hands them to the binding: reading one never
// crashes or throws; a refused one says why, and a composition never holds
// more rectangles than its bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page/BindingMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  browser::page::BindingMessage::Failure failure;
  const auto message =
      browser::page::BindingMessage::Read(std::string_view(reinterpret_cast<const char*>(data), size), failure);
  if ((!message && failure.reason.empty()) ||
      (message && message->bounds.size() > browser::page::BindingMessage::kMaxCompositionRects)) {
    __builtin_trap();
  }
  return 0;
}
