#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "Geometry.h"

namespace testing_support {

// An image surface for a test to draw on and read back, pixels as cairo
// stores them (premultiplied ARGB).
class TestSurface {
 public:
  TestSurface(int width, int height, cairo_format_t format = CAIRO_FORMAT_ARGB32);
  ~TestSurface();
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  cairo_t* Context() const { return cr_; }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }

  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t pixel);
  // The surface as a PNG file's bytes.
  std::string ToPng() const;
  // The smallest rectangle holding every pixel that is not transparent; empty when none is.
  os::RECT InkBounds() const;

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace testing_support
