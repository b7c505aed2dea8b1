#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// Longer page texts are no version.
inline constexpr std::size_t kMaxVersionLength = 32;

// The version a version page names: its text without the whitespace around
// it, when that is groups of digits separated by single dots ("1.3",
// "2.10.1") of at most kMaxVersionLength characters. Nothing for anything
// else (an error page, a captive portal's HTML, an empty page). Any thread.
std::optional<std::string> ReadVersionText(std::string_view page);

}  // namespace update
