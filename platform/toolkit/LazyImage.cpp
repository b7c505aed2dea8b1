/*
 * Draws a picture from its encoded bytes, decoded at the size the cairo context's scale calls for.
 * Draw gets the pixels from DecodedFor and maps the source rectangle from 100 % units into them. A
 * weak pointer lets later drawings at the same size reuse the pixels while something else, such as
 * an ImageKeep, holds them.
 */
#include "LazyImage.h"

#include <algorithm>
#include <cmath>

#include "ImageKeep.h"

namespace toolkit {

namespace {

// Screen pixels per unit of the context's user space, as its transform
// scales (the host's scale; rotations and skews do not occur).
double ScaleOf(cairo_t* cr) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  return std::max(std::hypot(matrix.xx, matrix.yx), std::hypot(matrix.xy, matrix.yy));
}

int Scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

}  // namespace

std::shared_ptr<const LazyImage> LazyImage::Create(std::string_view bytes) {
  const std::optional<os::SIZE> size = Image::NaturalSize(bytes);
  // Both sides become divisors in Draw and DecodedFor, so neither may be zero.
  if (!size || size->cx <= 0 || size->cy <= 0) {
    return nullptr;
  }
  return std::shared_ptr<const LazyImage>(new LazyImage(bytes, *size));
}

void LazyImage::Draw(cairo_t* cr, const os::RECT& source, const os::RECT& target, Image::Filter filter,
                     double alpha) const {
  const std::shared_ptr<const Image> image = DecodedFor(cr);
  if (!image) {
    return;
  }
  // Taken from the decoded size rather than the scale because sides are rounded: 33 units at 1.5
  // decode to 50 pixels, and a source edge at 33 must land on 50.
  const double x = static_cast<double>(image->Width()) / size_.cx;
  const double y = static_cast<double>(image->Height()) / size_.cy;
  image->Draw(cr, {Scaled(source.left, x), Scaled(source.top, y), Scaled(source.right, x), Scaled(source.bottom, y)},
              target, filter, alpha);
}

std::shared_ptr<const Image> LazyImage::DecodedFor(cairo_t* cr) const {
  // Never past what Image decodes.
  const double scale =
      std::min(ScaleOf(cr), static_cast<double>(Image::kMaxSide) / std::max(size_.cx, size_.cy));
  // At least 1 a side, as Image::Decode reads a zero side as one that follows the other.
  const os::SIZE wanted{std::max(1, Scaled(size_.cx, scale)), std::max(1, Scaled(size_.cy, scale))};
  std::shared_ptr<const Image> image = decoded_.lock();
  if (!image || image->Width() != wanted.cx || image->Height() != wanted.cy) {
    image = Image::Decode(bytes_, wanted);
    decoded_ = image;
  }
  if (image) {
    // Done for a reused picture too, since `cr` may draw on another surface whose keep does not
    // hold it yet.
    ImageKeep::Hold(cr, image);
  }
  return image;
}

}  // namespace toolkit
