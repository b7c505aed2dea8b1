#pragma once

#include <cstddef>
#include <string_view>

namespace services {

// Bounds of a request's line and headers.
struct HeadLimits {
  std::size_t maxBytes = 16 * 1024;  // the request line, headers and blank line
  std::size_t maxLines = 100;        // header lines, the request line not counted
};

enum class HeadState {
  kIncomplete,  // more bytes are needed
  kComplete,    // a whole head, within the limits, starts `received`
  kTooLarge,    // the head passes a limit, whether or not it is complete
};

// How far the head at the start of `received` has arrived.
HeadState ScanRequestHead(std::string_view received, const HeadLimits& limits);

}  // namespace services
