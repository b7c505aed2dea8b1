#include "TextStyle.h"

#include "ISkinObj.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

using Setter = AttributeTable::Setter;

bool ParseColorInto(std::string_view text, Color& target) {
  const std::optional<Color> color = ParseColor(text);
  if (color) {
    target = *color;
  }
  return color.has_value();
}

bool ParseOptionalColor(std::string_view text, std::optional<Color>& target) {
  const std::optional<Color> color = ParseColor(text);
  if (color) {
    target = color;
  }
  return color.has_value();
}

template <typename Enum, std::size_t N>
bool ParseChoice(std::string_view text, const std::pair<std::string_view, Enum> (&choices)[N], Enum& target) {
  for (const auto& [name, value] : choices) {
    if (name == text) {
      target = value;
      return true;
    }
  }
  return false;
}

constexpr std::pair<std::string_view, HAlign> kHorizontal[] = {
    {"left", HAlign::kLeft}, {"center", HAlign::kCenter}, {"right", HAlign::kRight}};
constexpr std::pair<std::string_view, VAlign> kVertical[] = {
    {"top", VAlign::kTop}, {"center", VAlign::kCenter}, {"bottom", VAlign::kBottom}};

// Font sizes up to this are plausible; larger ones are layout mistakes.
constexpr int kLargestFont = 400;

}  // namespace

void TextStyle::RegisterAttributes(AttributeTable& table, const Font& defaultFont,
                                   const std::function<void()>& changed) {
  // Every setter reports the change when it applied its value.
  const auto add = [&](std::string name, std::function<bool(std::string_view)> setter) {
    table.Add(std::move(name), [setter = std::move(setter), changed](std::string_view value) {
      if (!setter(value)) {
        return false;
      }
      changed();
      return true;
    });
  };
  add("face", [this](std::string_view value) {
    if (value.empty()) {
      return false;
    }
    font.face = std::string(value);
    return true;
  });
  add("fontSize", [this, base = defaultFont.size](std::string_view value) {
    const bool isRelative = !value.empty() && (value.front() == '+' || value.front() == '-');
    int size = 0;
    if (!ParseInt(value, size)) {
      return false;
    }
    size += isRelative ? base : 0;
    if (size < 1 || size > kLargestFont) {
      return false;
    }
    font.size = size;
    return true;
  });
  add("weight", [this](std::string_view value) { return ParseIntInRange(value, 100, 1000, font.weight); });
  add("italic", [this](std::string_view value) { return ParseBool(value, font.italic); });
  add("underline", [this](std::string_view value) { return ParseBool(value, font.underline); });
  add("color", [this](std::string_view value) { return ParseColorInto(value, color); });
  add("colorHover", [this](std::string_view value) { return ParseOptionalColor(value, hoverColor); });
  add("colorPressed", [this](std::string_view value) { return ParseOptionalColor(value, pressedColor); });
  add("colorDisabled", [this](std::string_view value) { return ParseOptionalColor(value, disabledColor); });
  add("hoverUnderline", [this](std::string_view value) { return ParseBool(value, hoverUnderline); });
  add("hoverItalic", [this](std::string_view value) { return ParseBool(value, hoverItalic); });
  add("align", [this](std::string_view value) { return ParseChoice(value, kHorizontal, format.horizontal); });
  add("valign", [this](std::string_view value) { return ParseChoice(value, kVertical, format.vertical); });
  add("multiLine", [this](std::string_view value) { return ParseBool(value, format.multiLine); });
  add("maxWidth", [this](std::string_view value) { return ParseIntInRange(value, -1, 1 << 16, maxWidth); });
}

Font TextStyle::FontFor(int state) const {
  Font result = font;
  if (state == kSkinHover || state == kSkinPushDown) {
    result.underline = result.underline || hoverUnderline;
    result.italic = result.italic || hoverItalic;
  }
  return result;
}

Color TextStyle::ColorFor(int state) const {
  switch (state) {
    case kSkinHover:
      return hoverColor.value_or(color);
    case kSkinPushDown:
      return pressedColor.value_or(hoverColor.value_or(color));
    case kSkinDisabled:
      return disabledColor.value_or(color);
    default:
      return color;
  }
}

}  // namespace toolkit
