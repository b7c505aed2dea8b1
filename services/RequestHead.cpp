#include "RequestHead.h"

#include <algorithm>

namespace services {

HeadState ScanRequestHead(std::string_view received, const HeadLimits& limits) {
  constexpr std::string_view kEnd = "\r\n\r\n";
  const std::size_t end = received.find(kEnd);
  const std::string_view head = end == std::string_view::npos ? received : received.substr(0, end + kEnd.size());
  // The request line and the blank line end in line feeds too.
  const auto lines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
  if (head.size() > limits.maxBytes || lines > limits.maxLines + 2) {
    return HeadState::kTooLarge;
  }
  return end == std::string_view::npos ? HeadState::kIncomplete : HeadState::kComplete;
}

}  // namespace services
