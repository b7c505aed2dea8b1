#include "OsrBitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace controls {

namespace {

cairo_surface_t* MakeSurface(int width, int height) {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
}

}  // namespace

OsrBitmap::OsrBitmap(int width, int height) : width_(width), height_(height), surface_(MakeSurface(width, height)) {}

OsrBitmap::~OsrBitmap() { cairo_surface_destroy(surface_); }

void OsrBitmap::Resize(int width, int height) {
  if (width == width_ && height == height_) {
    return;
  }
  cairo_surface_destroy(surface_);
  width_ = width;
  height_ = height;
  surface_ = MakeSurface(width, height);
  SetScale(scale_);
}

void OsrBitmap::SetOrigin(os::POINT origin) {
  origin_ = origin;
  cairo_surface_set_device_offset(surface_, -origin.x * scale_, -origin.y * scale_);
}

void OsrBitmap::SetScale(double scale) {
  scale_ = scale;
  cairo_surface_set_device_scale(surface_, scale, scale);
  SetOrigin(origin_);
}

void OsrBitmap::CopyPixels(const void* pixels, int width, int height) {
  Resize(width, height);
  if (width <= 0 || height <= 0) {
    return;
  }
  cairo_surface_flush(surface_);
  unsigned char* target = cairo_image_surface_get_data(surface_);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface_));
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  const auto* source = static_cast<const unsigned char*>(pixels);
  for (int row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<std::size_t>(row) * stride, source + static_cast<std::size_t>(row) * rowBytes,
                rowBytes);
  }
  cairo_surface_mark_dirty(surface_);
}

}  // namespace controls
