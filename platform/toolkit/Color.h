#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace toolkit {

// A colour with straight (not premultiplied) alpha, as skins and layouts write it.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

// Reads "#RGB", "#RRGGBB", "#RRGGBBAA" (alpha last), "rgb(r,g,b)" or
// "rgba(r,g,b,a)" with decimal components 0-255 and spaces allowed around
// them; hex digits and the function name in either case. Anything else
// (a component out of range, a missing or extra part, trailing text) gives
// nullopt. Any thread.
std::optional<Color> ParseColor(std::string_view text);

// Makes `color` the source of `cr`, its alpha multiplied by `alpha` (0-1).
void SetSourceColor(cairo_t* cr, Color color, double alpha = 1.0);

}  // namespace toolkit
