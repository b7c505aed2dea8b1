#include "TestSurface.h"

#include <cstring>

namespace testing_support {

TestSurface::TestSurface(int width, int height, cairo_format_t format)
    : surface_(cairo_image_surface_create(format, width, height)), cr_(cairo_create(surface_)) {}

TestSurface::~TestSurface() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::uint32_t TestSurface::Pixel(int x, int y) const {
  cairo_surface_flush(surface_);
  const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + x * 4, sizeof pixel);
  return pixel;
}

void TestSurface::SetPixel(int x, int y, std::uint32_t pixel) {
  cairo_surface_flush(surface_);
  unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  std::memcpy(row + x * 4, &pixel, sizeof pixel);
  cairo_surface_mark_dirty(surface_);
}

std::string TestSurface::ToPng() const {
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface_,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  return bytes;
}

os::RECT TestSurface::InkBounds() const {
  os::RECT ink;
  for (int y = 0; y < Height(); ++y) {
    for (int x = 0; x < Width(); ++x) {
      if (Pixel(x, y) >> 24 != 0) {
        ink = os::Union(ink, {x, y, x + 1, y + 1});
      }
    }
  }
  return ink;
}

}  // namespace testing_support
