#include "Color.h"

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include <gtest/gtest.h>

namespace toolkit {

void PrintTo(const Color& color, std::ostream* out) {
  *out << "Color{" << int{color.r} << ", " << int{color.g} << ", " << int{color.b} << ", " << int{color.a} << "}";
}

namespace {

struct ParseCase {
  std::string_view text;
  std::optional<Color> expected;
};

TEST(ColorTest, ParsesTheNotationsItKnowsAndRefusesTheRest) {
  const ParseCase cases[] = {
      {"#000", Color{0, 0, 0, 255}},
      {"#f0A", Color{0xff, 0x00, 0xaa, 255}},
      {"#123456", Color{0x12, 0x34, 0x56, 255}},
      {"#FfEeDd", Color{0xff, 0xee, 0xdd, 255}},
      {"#12345678", Color{0x12, 0x34, 0x56, 0x78}},
      {"#00000000", Color{0, 0, 0, 0}},
      {"rgb(1,2,3)", Color{1, 2, 3, 255}},
      {"rgb( 255 , 0,\t128 )", Color{255, 0, 128, 255}},
      {"RGB(0,0,0)", Color{0, 0, 0, 255}},
      {"rgba(10,20,30,40)", Color{10, 20, 30, 40}},
      {"rgba( 0 , 0 , 0 , 0 )", Color{0, 0, 0, 0}},
      {"rgba(007,0,0,255)", Color{7, 0, 0, 255}},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#12", std::nullopt},
      {"#1234", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#123456789", std::nullopt},
      {"#12345g", std::nullopt},
      {"#123456 ", std::nullopt},
      {" #123456", std::nullopt},
      {"123456", std::nullopt},
      {"red", std::nullopt},
      {"rgb(256,0,0)", std::nullopt},
      {"rgb(-1,0,0)", std::nullopt},
      {"rgb(+1,0,0)", std::nullopt},
      {"rgb(1.5,0,0)", std::nullopt},
      {"rgb(0255,0,0)", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1,2,3,4)", std::nullopt},
      {"rgb(1,,3)", std::nullopt},
      {"rgb(1 2,3,4)", std::nullopt},
      {"rgb(1,2,3", std::nullopt},
      {"rgb(1,2,3))", std::nullopt},
      {"rgb(1,2,3) ", std::nullopt},
      {"rgb(1,2,3)x", std::nullopt},
      {"rgba(1,2,3)", std::nullopt},
      {"rgba(1,2,3,256)", std::nullopt},
      {"rgb()", std::nullopt},
      {"rgb(", std::nullopt},
      {"hsl(1,2,3)", std::nullopt},
  };
  for (const ParseCase& test : cases) {
    EXPECT_EQ(ParseColor(test.text), test.expected) << '"' << test.text << '"';
  }
}

struct SourceCase {
  Color color;
  double alpha;
  std::uint32_t expected;  // premultiplied ARGB
};

TEST(ColorTest, SourceColorPaintsPremultipliedWithBothAlphas) {
  const SourceCase cases[] = {
      {Color{255, 0, 0, 255}, 1.0, 0xffff0000},
      {Color{0x12, 0x34, 0x56, 255}, 1.0, 0xff123456},
      {Color{0, 0, 255, 0}, 1.0, 0x00000000},
      {Color{0, 0, 255, 128}, 1.0, 0x80000080},
      {Color{0, 255, 0, 255}, 0.0, 0x00000000},
      {Color{255, 255, 255, 255}, 0.25, 0x40404040},
      {Color{255, 255, 255, 128}, 0.5, 0x40404040},
  };
  for (const SourceCase& test : cases) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    SetSourceColor(cr, test.color, test.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
    for (const int shift : {24, 16, 8, 0}) {
      EXPECT_NEAR((pixel >> shift) & 0xff, (test.expected >> shift) & 0xff, 1)
          << std::hex << "pixel " << pixel << " expected " << test.expected;
    }
  }
}

}  // namespace
}  // namespace toolkit
