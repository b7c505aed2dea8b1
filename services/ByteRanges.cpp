#include "ByteRanges.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace services {
namespace {

constexpr int kStatusRangeNotSatisfiable = 416;

using Span = std::pair<std::size_t, std::size_t>;  // first and last byte

// The bytes `range` names in content of `size` bytes; nothing when it names none.
std::optional<Span> Resolve(const std::pair<ssize_t, ssize_t>& range, std::size_t size) {
  const auto [first, last] = range;
  if (size == 0 || (first < 0 && last <= 0)) {
    return std::nullopt;
  }
  if (first < 0) {  // the last `last` bytes
    return Span{size - std::min(size, static_cast<std::size_t>(last)), size - 1};
  }
  const auto start = static_cast<std::size_t>(first);
  const std::size_t end = last < 0 ? size - 1 : std::min(static_cast<std::size_t>(last), size - 1);
  return start < size && start <= end ? std::optional(Span{start, end}) : std::nullopt;
}

}  // namespace

bool IsServableRangeSet(const httplib::Ranges& ranges, std::size_t size) {
  if (ranges.size() > kMaxByteRanges) {
    return false;
  }
  std::vector<Span> spans;
  for (const auto& range : ranges) {
    const std::optional<Span> span = Resolve(range, size);
    if (!span) {
      return false;
    }
    spans.push_back(*span);
  }
  std::sort(spans.begin(), spans.end());
  return std::adjacent_find(spans.begin(), spans.end(),
                            [](const Span& a, const Span& b) { return b.first <= a.second; }) == spans.end();
}

void RefuseRanges(httplib::Response& response, std::size_t size) {
  response.status = kStatusRangeNotSatisfiable;
  response.set_header("Content-Range", "bytes */" + std::to_string(size));
}

}  // namespace services
