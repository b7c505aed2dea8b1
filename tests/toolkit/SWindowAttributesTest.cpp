/*
 * Checks that SWindow refuses a malformed attribute value without losing the good one set before
 * it. The single test walks a table whose rows name an attribute, one value to accept, one to
 * refuse and a function that reads the result back as text. Reading through text lets one loop
 * compare pixels, flags, numbers and font names alike.
 */
#include "SWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "TestSurface.h"

namespace toolkit {
namespace {

// What a window shows of one attribute, as text to compare.
using Reading = std::function<std::string(SWindow&)>;

// Lays the window out at 4 x 4 and paints it, so a background is judged by what is drawn rather
// than by a getter. The pixel's number is returned in decimal.
std::string PaintedPixel(SWindow& window) {
  testing_support::TestSurface surface(4, 4);
  window.Move({0, 0, 4, 4});
  window.Paint(surface.Context(), {0, 0, 4, 4});
  return std::to_string(surface.Pixel(1, 1));
}

std::string ColorText(Color color) {
  return std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
         std::to_string(color.a);
}

TEST(SWindowAttributesTest, ARefusedValueKeepsThePreviousOne) {
  struct Case {
    std::string_view name;
    std::string_view accepted;
    std::string_view refused;
    Reading reading;
  };
  // The reading is chosen to expose a half-applied value: "size" is read by its height, because
  // "68" repeats the accepted width of "68,120" and only the height could get lost.
  const Case cases[] = {
      {"background", "#ff0000", "#zz0000", PaintedPixel},
      {"background", "rgb(0,0,255)", "", PaintedPixel},
      {"cursor", "hand", "pointer", [](SWindow& w) { return std::to_string(w.HasHandCursor()); }},
      {"cursor", "hand", "", [](SWindow& w) { return std::to_string(w.HasHandCursor()); }},
      {"alpha", "128", "256", [](SWindow& w) { return std::to_string(w.GetAlpha()); }},
      {"width", "68", "wide", [](SWindow& w) { return std::to_string(w.GetLayoutParams().width.pixels); }},
      {"size", "68,120", "68", [](SWindow& w) { return std::to_string(w.GetLayoutParams().height.pixels); }},
      {"margin", "8", "1,2", [](SWindow& w) { return std::to_string(w.GetLayoutParams().margin.left); }},
      {"x", "12", "12px", [](SWindow& w) { return std::to_string(w.GetLayoutParams().x->offset); }},
      {"visible", "0", "maybe", [](SWindow& w) { return std::to_string(w.IsVisible()); }},
      {"enable", "0", "maybe", [](SWindow& w) { return std::to_string(w.IsDisabled()); }},
      {"checked", "1", "2", [](SWindow& w) { return std::to_string(w.IsChecked()); }},
      {"color", "#00ff00", "green", [](SWindow& w) { return ColorText(w.GetTextStyle().color); }},
      {"fontSize", "20", "0", [](SWindow& w) { return std::to_string(w.GetTextStyle().font.size); }},
      {"face", "Noto Sans", "", [](SWindow& w) { return w.GetTextStyle().font.face; }},
  };
  for (const Case& c : cases) {
    // A new window per row keeps rows for the same attribute, such as the two for "cursor", from
    // affecting one another.
    SWindow window;
    ASSERT_TRUE(window.SetAttribute(c.name, c.accepted)) << c.name << "=" << c.accepted;
    const std::string before = c.reading(window);

    EXPECT_FALSE(window.SetAttribute(c.name, c.refused)) << c.name << "=" << c.refused;
    EXPECT_EQ(c.reading(window), before) << c.name << "=\"" << c.refused << "\" changed the window";
  }
}

}  // namespace
}  // namespace toolkit
