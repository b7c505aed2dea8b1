#pragma once

#include <optional>

#include "AttributeTable.h"
#include "Color.h"
#include "Font.h"
#include "TextRenderer.h"

namespace toolkit {

// How a window draws its text, per state. Filled from attributes: "face",
// "fontSize" (pixels, or "+2" / "-2" from the default font), "weight",
// "italic", "underline", "color", "colorHover", "colorPressed",
// "colorDisabled", "hoverUnderline", "hoverItalic", "align" (left, center,
// right), "valign" (top, center, bottom), "multiLine", "maxWidth".
struct TextStyle {
  Font font;
  Color color;
  std::optional<Color> hoverColor;
  std::optional<Color> pressedColor;
  std::optional<Color> disabledColor;
  bool hoverUnderline = false;
  bool hoverItalic = false;
  TextFormat format;
  int maxWidth = -1;  // multi-line text wraps there when its box allows more

  // Registers the attributes above; `changed` runs after each applied value.
  void RegisterAttributes(AttributeTable& table, const Font& defaultFont, const std::function<void()>& changed);
  // The font and colour for a window state (SkinState values).
  Font FontFor(int state) const;
  Color ColorFor(int state) const;
};

}  // namespace toolkit
