#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace codec {

// Standard Base64: the alphabet A-Z, a-z, 0-9, "+", "/", with "=" padding,
// on one line. The one codec of the engine's protocol, data: addresses, the
// altar file and its maker. Any thread; no state.
class Base64 {
 public:
  Base64() = delete;

  // Four characters for every started group of three bytes, the last group
  // padded with "=".
  static std::string Encode(std::string_view bytes);

  // The bytes of a whole text: its length a multiple of four, "=" only as
  // its last one or two characters, nothing from outside the alphabet (no
  // line breaks or spaces either). Nothing for any other text.
  static std::optional<std::string> Decode(std::string_view text);

  // The bytes of the text's start, up to the first "=" or the first
  // character outside the alphabet (a line break included): each group of
  // four characters gives three bytes, a final group of two or three gives
  // one or two, a single leftover character gives nothing. Never fails.
  static std::string DecodePrefix(std::string_view text);
};

}  // namespace codec
