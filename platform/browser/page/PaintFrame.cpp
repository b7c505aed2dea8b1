/*
 * Turns a base64 PNG into tightly packed pixels of exactly the size the caller asks for. The size
 * in the PNG header is checked first, then cairo reads the bytes through a callback, the picture
 * is redrawn if its size or pixel format differs, and its rows are copied out of cairo's memory.
 * The finished frame owns its pixels, so no cairo object outlives the call.
 */
#include "page/PaintFrame.h"

#include <cairo.h>

#include <cstring>

#include "Base64.h"

namespace browser::page {

namespace {

// Holds the PNG by reference, so the string must outlive the cairo read that uses it.
struct PngSource {
  const std::string& bytes;
  std::size_t offset = 0;
};

// Cairo asks for an exact number of bytes, so a request past the end fails whole and copies
// nothing. The offset never passes the size, which keeps the unsigned subtraction from wrapping.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->bytes.size() - source->offset < length) {
    return CAIRO_STATUS_READ_ERROR;
  }
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Reads the PNG size from its header so an oversized picture is refused
// before cairo allocates it.
bool HasSaneSize(const std::string& png) {
  // A PNG starts with an 8-byte signature and the 4-byte length and 4-byte type of its first
  // chunk, so the width lies at byte 16, the height at byte 20, and 24 bytes are enough.
  constexpr std::size_t kHeaderEnd = 24;
  if (png.size() < kHeaderEnd || png.compare(1, 3, "PNG") != 0) {
    return false;
  }
  auto readBigEndian = [&png](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  const std::int64_t width = readBigEndian(16);
  const std::int64_t height = readBigEndian(20);
  return width > 0 && height > 0 && width * height <= PaintFrame::kMaxPixels;
}

// Returns a new surface the caller must destroy; the source picture stays the caller's too.
cairo_surface_t* ScaledTo(cairo_surface_t* picture, int width, int height) {
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(scaled);
  // The scale must come before the source, because cairo ties a pattern to the transformation in
  // force when it is set. An 800 pixel wide picture drawn 400 wide gets a factor of 0.5.
  cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(picture),
              static_cast<double>(height) / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(scaled);
  return scaled;
}

}  // namespace

PaintFrame PaintFrame::FromBase64Png(const std::string& base64, int width, int height) {
  const std::string png = codec::Base64::Decode(base64).value_or("");
  // The product is taken in 64 bits, since 65536 × 65536 would overflow an int.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels || !HasSaneSize(png)) {
    return {};
  }
  PngSource source{png};
  cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(ReadPng, &source);
  // Cairo reports failure through a surface in an error state, not a null pointer, and that
  // surface has to be destroyed as well.
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return {};
  }
  // A PNG without alpha can load in a format whose fourth byte is undefined, so it is redrawn as
  // ARGB32 even when its size already fits.
  if (cairo_image_surface_get_width(picture) != width || cairo_image_surface_get_height(picture) != height ||
      cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) {
    cairo_surface_t* scaled = ScaledTo(picture, width, height);
    cairo_surface_destroy(picture);
    picture = scaled;
  }
  cairo_surface_flush(picture);
  PaintFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  const int stride = cairo_image_surface_get_stride(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  for (int row = 0; row < height; ++row) {
    // Source rows start at multiples of cairo's stride, target rows at multiples of width * 4: at
    // width 100, row 2 goes to byte 800.
    std::memcpy(frame.pixels.data() + static_cast<std::size_t>(row) * width * 4, data + static_cast<std::ptrdiff_t>(row) * stride,
                static_cast<std::size_t>(width) * 4);
  }
  cairo_surface_destroy(picture);
  return frame;
}

}  // namespace browser::page
