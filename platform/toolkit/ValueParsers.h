#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace toolkit {

// Readers of attribute values; each refuses anything but the whole text in
// its form (no trailing junk), leaving the target unchanged.

// A decimal integer with an optional sign.
std::optional<int> ParseInt(std::string_view text);
bool ParseInt(std::string_view text, int& target);
// "1", "true", "0" or "false".
bool ParseBool(std::string_view text, bool& target);
// An integer from `minimum` to `maximum`.
bool ParseIntInRange(std::string_view text, int minimum, int maximum, int& target);
// "a" (all four alike) or "a,b,c,d".
std::optional<std::array<int, 4>> ParseFour(std::string_view text);

// ASCII comparison without case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace toolkit
