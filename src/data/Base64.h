#pragma once

#include <string>
#include <string_view>

namespace data {

// Decodes standard Base64 from the start of `text`, stopping at the first
// '=' or the first character outside the alphabet (a line break included).
// Each group of four characters gives three bytes, a final group of two or
// three gives one or two, a single leftover character gives nothing.
std::string DecodeBase64Prefix(std::string_view text);

}  // namespace data
