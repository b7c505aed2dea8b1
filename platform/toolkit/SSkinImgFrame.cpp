#include "SSkinImgFrame.h"

#include <algorithm>
#include <optional>

#include "ValueParsers.h"

namespace toolkit {

namespace {

// The edges of three spans over [begin, end): `first` long at the start,
// `last` long at the end and the rest between; the outer two shrink in
// proportion when they do not fit.
std::array<int, 4> Split(int begin, int end, int first, int last) {
  const int length = end - begin;
  if (first + last > length) {
    first = length * first / (first + last);
    last = length - first;
  }
  return {begin, begin + first, end - last, end};
}

}  // namespace

SSkinImgFrame::SSkinImgFrame() {
  attributes_.Add("margin", [this](std::string_view value) {
    const std::optional<std::array<int, 4>> margin = ParseFour(value);
    if (!margin || std::any_of(margin->begin(), margin->end(),
                               [](int side) { return side < 0 || side > Image::kMaxSide; })) {
      return false;
    }
    margin_ = *margin;
    return true;
  });
}

void SSkinImgFrame::DrawCell(cairo_t* cr, const LazyImage& image, const os::RECT& cell, const os::RECT& rect,
                             double alpha) const {
  if (cell.IsEmpty() || rect.IsEmpty()) {
    return;
  }
  const auto [left, top, right, bottom] = margin_;
  const std::array<int, 4> sourceX = Split(cell.left, cell.right, left, right);
  const std::array<int, 4> sourceY = Split(cell.top, cell.bottom, top, bottom);
  const std::array<int, 4> targetX = Split(rect.left, rect.right, left, right);
  const std::array<int, 4> targetY = Split(rect.top, rect.bottom, top, bottom);
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 3; ++column) {
      image.Draw(cr, {sourceX[column], sourceY[row], sourceX[column + 1], sourceY[row + 1]},
                 {targetX[column], targetY[row], targetX[column + 1], targetY[row + 1]}, GetFilter(), alpha);
    }
  }
}

}  // namespace toolkit
