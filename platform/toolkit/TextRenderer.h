#pragma once

#include <cairo.h>

#include <string_view>

#include "Color.h"
#include "Font.h"
#include "Geometry.h"
#include "ScreenScale.h"

namespace toolkit {

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

struct TextFormat {
  HAlign horizontal = HAlign::kLeft;
  VAlign vertical = VAlign::kTop;
  bool multiLine = false;
};

// Measures and draws text with pango, anti-aliased in grey (no subpixel
// colours, so it stays clean on translucent surfaces). Line breaks in the
// text always start a new line; font sizes and weights out of range are
// clamped (1-1024 pixels, 100-1000). Any thread may call; each calling thread
// keeps its own pango context and font descriptions until it ends, so
// repeated draws reuse fonts and shaping caches, and threads share nothing.
class TextRenderer {
 public:
  TextRenderer() = delete;

  // The logical size in pixels of `text`: on one line each when `wrapWidth`
  // is negative, else wrapped at `wrapWidth` pixels. An empty text is one
  // empty line: no width, a line's height. Measured as drawn at `scale`
  // (glyphs fall on that scale's pixels, so widths differ a little between
  // scales), in layout pixels, rounded up.
  static os::SIZE Measure(std::wstring_view text, const Font& font, int wrapWidth = -1, ScreenScale scale = {});

  // Draws `text` aligned in `box` both ways and clipped to it, in `color`
  // with its alpha multiplied by `alpha` (0-1). Multi-line text wraps at the
  // box's width; single-line text does not wrap.
  static void Draw(cairo_t* cr, std::wstring_view text, const Font& font, Color color, const os::RECT& box,
                   const TextFormat& format, double alpha = 1.0);
};

}  // namespace toolkit
