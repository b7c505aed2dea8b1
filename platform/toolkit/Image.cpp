#include "Image.h"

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
// An icon file: reserved zero, type 1, the picture count (little-endian),
// then a 16-byte entry per picture holding its byte count and offset.
constexpr std::string_view kIconSignature{"\0\0\1\0", 4};
constexpr std::size_t kIconCountOffset = 4;
constexpr std::size_t kIconHeaderEnd = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::size_t kIconEntryLengthOffset = 8;
constexpr std::size_t kIconEntryOffsetOffset = 12;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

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

bool IsPng(std::string_view bytes) { return bytes.substr(0, kPngSignature.size()) == kPngSignature; }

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
  SurfacePtr png(cairo_image_surface_create_from_png_stream(ReadPngBytes, &rest));
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_width(png.get()) != natural->cx ||
      cairo_image_surface_get_height(png.get()) != natural->cy) {
    return nullptr;
  }
  // Art decoded at its rendering's own size needs no second picture.
  if (*size == *natural && cairo_image_surface_get_format(png.get()) == CAIRO_FORMAT_ARGB32) {
    return png;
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

std::uint32_t ReadLittleEndian(std::string_view bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = std::min(count, bytes.size()); i > 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
  }
  return value;
}

// The PNG pictures of an icon file whose entries lie within it; pictures of
// other kinds are left out.
std::vector<std::string_view> IconPictures(std::string_view icon) {
  const std::size_t count = ReadLittleEndian(icon.substr(kIconCountOffset), 2);
  if (icon.size() < kIconHeaderEnd + count * kIconEntrySize) {
    return {};
  }
  std::vector<std::string_view> pictures;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view entry = icon.substr(kIconHeaderEnd + i * kIconEntrySize, kIconEntrySize);
    const std::size_t length = ReadLittleEndian(entry.substr(kIconEntryLengthOffset), 4);
    const std::size_t offset = ReadLittleEndian(entry.substr(kIconEntryOffsetOffset), 4);
    if (offset <= icon.size() && length <= icon.size() - offset && IsPng(icon.substr(offset, length))) {
      pictures.push_back(icon.substr(offset, length));
    }
  }
  return pictures;
}

// The icon's picture to draw at `requested`: the smallest one that covers
// it, so that scaling only ever shrinks, else the largest; the largest when
// no size is requested. Empty when the icon holds no readable picture.
std::string_view PickIconPicture(std::string_view icon, os::SIZE requested) {
  std::string_view largest;
  std::string_view covering;
  long largestArea = 0;
  long coveringArea = 0;
  for (const std::string_view picture : IconPictures(icon)) {
    const std::optional<os::SIZE> size = PngHeaderSize(picture);
    if (!size) {
      continue;
    }
    const long area = static_cast<long>(size->cx) * size->cy;
    if (largest.empty() || area > largestArea) {
      largest = picture;
      largestArea = area;
    }
    const bool covers = requested != os::SIZE{} && size->cx >= requested.cx && size->cy >= requested.cy;
    if (covers && (covering.empty() || area < coveringArea)) {
      covering = picture;
      coveringArea = area;
    }
  }
  return covering.empty() ? largest : covering;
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

bool IsIcon(std::string_view bytes) { return bytes.substr(0, kIconSignature.size()) == kIconSignature; }

}  // namespace

std::optional<os::SIZE> Image::NaturalSize(std::string_view bytes) {
  if (bytes.size() > kMaxInputBytes) {
    return std::nullopt;
  }
  if (IsPng(bytes)) {
    return PngHeaderSize(bytes);
  }
  std::optional<os::SIZE> smallest;
  for (const std::string_view picture : IsIcon(bytes) ? IconPictures(bytes) : std::vector<std::string_view>{}) {
    const std::optional<os::SIZE> size = PngHeaderSize(picture);
    if (size && (!smallest || static_cast<long>(size->cx) * size->cy < static_cast<long>(smallest->cx) * smallest->cy)) {
      smallest = size;
    }
  }
  return smallest;
}

std::shared_ptr<const Image> Image::Decode(std::string_view bytes, os::SIZE size) {
  if (bytes.size() > kMaxInputBytes) {
    return nullptr;
  }
  if (IsIcon(bytes)) {
    bytes = PickIconPicture(bytes, size);
  }
  SurfacePtr surface = IsPng(bytes) ? DecodePng(bytes, size) : nullptr;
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
