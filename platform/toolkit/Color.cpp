/*
 * Turns colour text into a Color and hands a Color to cairo as its source. ParseColor picks the
 * notation: a leading '#' goes to ParseHex, anything else is tried as "rgb(...)" and then as
 * "rgba(...)". Both paths fill the channels through kChannels by position, and any malformed part
 * makes the whole result nullopt. Without an alpha part, the alpha stays as a default-made Color
 * has it.
 */
#include "Color.h"

#include <array>
#include <cctype>
#include <vector>

namespace toolkit {

namespace {

constexpr int kMaxComponent = 255;
constexpr std::size_t kMaxComponentDigits = 3;
constexpr double kComponentScale = 255.0;
// The order in which both notations list the channels.
constexpr std::array<std::uint8_t Color::*, 4> kChannels{&Color::r, &Color::g, &Color::b, &Color::a};

std::optional<int> HexValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return std::nullopt;
}

// "#RRGGBB" and "#RRGGBBAA" digits; "#RGB" doubles each digit first.
std::optional<Color> ParseHex(std::string_view digits) {
  if (digits.size() == 3) {
    // "f80" becomes "ff8800"; the six digits then take the path below, so the recursion goes one
    // level deep.
    const std::array<char, 6> doubled{digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    return ParseHex({doubled.data(), doubled.size()});
  }
  if (digits.size() != 6 && digits.size() != 8) {
    return std::nullopt;
  }
  Color color;
  for (std::size_t i = 0; i < digits.size() / 2; ++i) {
    const auto high = HexValue(digits[2 * i]);
    const auto low = HexValue(digits[2 * i + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    // Two digits make one byte: "80" gives 8 * 16 + 0 = 128. Eight digits at most keep i within
    // the four channels.
    color.*kChannels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return color;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::uint8_t> ParseComponent(std::string_view text) {
  text = TrimSpaces(text);
  // Three digits cap the value at 999, so the sum below cannot overflow before the range check.
  // Signs, decimals and percentages are refused.
  if (text.empty() || text.size() > kMaxComponentDigits) {
    return std::nullopt;
  }
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    value = value * 10 + (digit - '0');
  }
  if (value > kMaxComponent) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
    parts.push_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  // The rest after the last comma is a part too, even when empty: "1,2," gives three parts, and
  // ParseComponent refuses the empty one.
  parts.push_back(text);
  return parts;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The "r,g,b" or "r,g,b,a" inside "rgb(...)" or "rgba(...)".
std::optional<Color> ParseComponents(std::string_view list, std::size_t count) {
  const std::vector<std::string_view> parts = SplitAtCommas(list);
  if (parts.size() != count) {
    return std::nullopt;
  }
  Color color;
  for (std::size_t i = 0; i < count; ++i) {
    const auto component = ParseComponent(parts[i]);
    if (!component) {
      return std::nullopt;
    }
    color.*kChannels[i] = *component;
  }
  return color;
}

std::optional<Color> ParseFunction(std::string_view text, std::string_view name, std::size_t count) {
  // A match with the non-empty name means text is not empty, so back() is valid. Spaces after the
  // ')' are refused.
  if (!StartsWithNoCase(text, name) || text.back() != ')') {
    return std::nullopt;
  }
  // For "rgb(1,2,3)" this takes 10 - 4 - 1 = 5 characters, "1,2,3".
  return ParseComponents(text.substr(name.size(), text.size() - name.size() - 1), count);
}

}  // namespace

std::optional<Color> ParseColor(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  if (text.front() == '#') {
    return ParseHex(text.substr(1));
  }
  // The parenthesis is part of the name, so "rgba(" does not match here and falls through.
  if (auto color = ParseFunction(text, "rgb(", 3)) {
    return color;
  }
  return ParseFunction(text, "rgba(", 4);
}

// `alpha` scales the colour's own opacity: a = 128 with alpha 0.5 gives about 0.25. Cairo takes
// the channels unpremultiplied, so r, g and b are not scaled by it.
void SetSourceColor(cairo_t* cr, Color color, double alpha) {
  cairo_set_source_rgba(cr, color.r / kComponentScale, color.g / kComponentScale, color.b / kComponentScale,
                        color.a / kComponentScale * alpha);
}

}  // namespace toolkit
