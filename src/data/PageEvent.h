#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace data {

// A report's name as the program's own are made: 1 to kMaxReportNameLength
// letters, digits and underscores. Any thread.
inline constexpr std::size_t kMaxReportNameLength = 64;
bool IsReportName(std::string_view name);

// The event a page asks to report: the text member "x_event_id" of a JSON
// object when it is a report name; nothing for any other text. Any thread.
std::optional<std::string> PageEventId(const std::string& text);

}  // namespace data
