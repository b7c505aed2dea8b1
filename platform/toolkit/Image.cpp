#include "Image.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace toolkit {

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// The IHDR chunk comes first: its length and type, then width and height (big-endian).
constexpr std::string_view kPngHeaderType{"IHDR"};
constexpr std::size_t kPngHeaderTypeOffset = 12;
constexpr std::size_t kPngWidthOffset = 16;
constexpr std::size_t kPngHeightOffset = 20;
constexpr std::size_t kPngHeaderEnd = 24;
constexpr std::string_view kUtf8Bom{"\xEF\xBB\xBF"};
constexpr double kSvgDpi = 96.0;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

struct SvgDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using SvgPtr = std::unique_ptr<RsvgHandle, SvgDeleter>;

bool IsAcceptedSize(os::SIZE size) {
  return size.cx > 0 && size.cy > 0 && size.cx <= Image::kMaxSide && size.cy <= Image::kMaxSide;
}

// What to produce from a picture of `natural` size when asked for `requested`.
std::optional<os::SIZE> ResolveSize(os::SIZE natural, os::SIZE requested) {
  if (!IsAcceptedSize(natural) || requested.cx < 0 || requested.cy < 0) {
    return std::nullopt;
  }
  os::SIZE size = requested;
  if (size.cx == 0 && size.cy == 0) {
    size = natural;
  } else if (size.cx == 0) {
    size.cx = std::max(1, static_cast<int>(std::lround(static_cast<double>(natural.cx) * size.cy / natural.cy)));
  } else if (size.cy == 0) {
    size.cy = std::max(1, static_cast<int>(std::lround(static_cast<double>(natural.cy) * size.cx / natural.cx)));
  }
  return IsAcceptedSize(size) ? std::optional(size) : std::nullopt;
}

// A fresh transparent ARGB32 surface of `size` that `paint` fills; null when
// painting fails.
template <typename Paint>
SurfacePtr Render(os::SIZE size, Paint paint) {
  SurfacePtr canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy));
  if (cairo_surface_status(canvas.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  const ContextPtr cr(cairo_create(canvas.get()));
  if (!paint(cr.get()) || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  cairo_surface_flush(canvas.get());
  return canvas;
}

std::uint32_t ReadBigEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (const char byte : bytes.substr(0, 4)) {
    value = (value << 8) | static_cast<unsigned char>(byte);
  }
  return value;
}

// The size the header declares, read before decoding so that a huge picture
// is refused before anything is allocated for it.
std::optional<os::SIZE> PngHeaderSize(std::string_view bytes) {
  if (bytes.size() < kPngHeaderEnd || bytes.substr(kPngHeaderTypeOffset, kPngHeaderType.size()) != kPngHeaderType) {
    return std::nullopt;
  }
  const std::uint32_t width = ReadBigEndian32(bytes.substr(kPngWidthOffset));
  const std::uint32_t height = ReadBigEndian32(bytes.substr(kPngHeightOffset));
  if (width > Image::kMaxSide || height > Image::kMaxSide) {
    return std::nullopt;
  }
  return os::SIZE{static_cast<int>(width), static_cast<int>(height)};
}

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* rest = static_cast<std::string_view*>(closure);
  if (rest->size() < length) {
    return CAIRO_STATUS_READ_ERROR;
  }
  std::memcpy(data, rest->data(), length);
  rest->remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

SurfacePtr DecodePng(std::string_view bytes, os::SIZE requested) {
  const std::optional<os::SIZE> natural = PngHeaderSize(bytes);
  const std::optional<os::SIZE> size = natural ? ResolveSize(*natural, requested) : std::nullopt;
  if (!size) {
    return nullptr;
  }
  std::string_view rest = bytes;
  const SurfacePtr png(cairo_image_surface_create_from_png_stream(ReadPngBytes, &rest));
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_width(png.get()) != natural->cx ||
      cairo_image_surface_get_height(png.get()) != natural->cy) {
    return nullptr;
  }
  // Painting also turns cairo's other formats (RGB24 for pictures without alpha) into ARGB32.
  return Render(*size, [&](cairo_t* cr) {
    cairo_scale(cr, static_cast<double>(size->cx) / natural->cx, static_cast<double>(size->cy) / natural->cy);
    cairo_set_source_surface(cr, png.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return true;
  });
}

// XML text, perhaps after a byte-order mark and blanks. Compressed SVG is not
// taken: its unpacked size could not be bounded.
bool IsXmlText(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    bytes.remove_prefix(kUtf8Bom.size());
  }
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes[start] == '<';
}

int PixelSide(double length) {
  return length > 0 && length <= Image::kMaxSide ? static_cast<int>(std::ceil(length)) : 0;
}

// The width and height the document declares, else its viewBox's size.
std::optional<os::SIZE> SvgIntrinsicSize(RsvgHandle* svg) {
  double width = 0;
  double height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(svg, &width, &height)) {
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(svg, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (!hasViewBox) {
      return std::nullopt;
    }
    width = viewBox.width;
    height = viewBox.height;
  }
  return os::SIZE{PixelSide(width), PixelSide(height)};
}

SurfacePtr DecodeSvg(std::string_view bytes, os::SIZE requested) {
  GError* error = nullptr;
  const SvgPtr svg(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error));
  g_clear_error(&error);
  if (!svg) {
    return nullptr;
  }
  rsvg_handle_set_dpi(svg.get(), kSvgDpi);
  const std::optional<os::SIZE> natural = SvgIntrinsicSize(svg.get());
  const std::optional<os::SIZE> size = natural ? ResolveSize(*natural, requested) : std::nullopt;
  if (!size) {
    return nullptr;
  }
  return Render(*size, [&](cairo_t* cr) {
    const RsvgRectangle viewport{0, 0, static_cast<double>(size->cx), static_cast<double>(size->cy)};
    GError* renderError = nullptr;
    const bool rendered = rsvg_handle_render_document(svg.get(), cr, &viewport, &renderError);
    g_clear_error(&renderError);
    return rendered;
  });
}

cairo_filter_t ToCairoFilter(Image::Filter filter) {
  switch (filter) {
    case Image::Filter::kNearest:
      return CAIRO_FILTER_NEAREST;
    case Image::Filter::kGood:
      return CAIRO_FILTER_GOOD;
    case Image::Filter::kBest:
      return CAIRO_FILTER_BEST;
  }
  return CAIRO_FILTER_GOOD;
}

}  // namespace

std::shared_ptr<const Image> Image::Decode(std::string_view bytes, os::SIZE size) {
  if (bytes.size() > kMaxInputBytes) {
    return nullptr;
  }
  SurfacePtr surface;
  if (bytes.substr(0, kPngSignature.size()) == kPngSignature) {
    surface = DecodePng(bytes, size);
  } else if (IsXmlText(bytes)) {
    surface = DecodeSvg(bytes, size);
  }
  if (!surface) {
    return nullptr;
  }
  return std::shared_ptr<const Image>(new Image(surface.release()));
}

Image::Image(cairo_surface_t* surface) : surface_(surface) {}

Image::~Image() { cairo_surface_destroy(surface_); }

int Image::Width() const { return cairo_image_surface_get_width(surface_); }

int Image::Height() const { return cairo_image_surface_get_height(surface_); }

void Image::Draw(cairo_t* cr, const os::RECT& source, const os::RECT& target, Filter filter, double alpha) const {
  const os::RECT part = os::Intersect(source, {0, 0, Width(), Height()});
  if (part.IsEmpty() || target.IsEmpty()) {
    return;
  }
  // A subsurface with padded edges repeats its own border pixels instead of
  // sampling the neighbours that lie outside `source`.
  const SurfacePtr piece(
      cairo_surface_create_for_rectangle(surface_, part.left, part.top, part.Width(), part.Height()));
  cairo_save(cr);
  cairo_rectangle(cr, target.left, target.top, target.Width(), target.Height());
  cairo_clip(cr);
  cairo_translate(cr, target.left, target.top);
  cairo_scale(cr, static_cast<double>(target.Width()) / part.Width(),
              static_cast<double>(target.Height()) / part.Height());
  cairo_set_source_surface(cr, piece.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), ToCairoFilter(filter));
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

std::vector<std::uint32_t> Image::ToArgb() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const int width = Width();
  const int height = Height();
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    pixels.insert(pixels.end(), row, row + width);
  }
  return pixels;
}

}  // namespace toolkit
