#pragma once

#include <httplib.h>

#include <cstddef>

namespace services {

// The most byte ranges one request may ask for.
constexpr std::size_t kMaxByteRanges = 4;

// Whether a reply of `size` bytes can serve `ranges` (as httplib parsed the
// Range header; -1 stands for an open end): none or at most kMaxByteRanges,
// each starting inside the content, none overlapping another, so a reply
// never carries more than the content.
bool IsServableRangeSet(const httplib::Ranges& ranges, std::size_t size);

// Makes `response` the 416 for content of `size` bytes.
void RefuseRanges(httplib::Response& response, std::size_t size);

}  // namespace services
