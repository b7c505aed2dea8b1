#pragma once

#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace os {

// The part of a window's picture that shows when no compositor blends it
// with what lies below: the pixels of a premultiplied ARGB picture whose
// alpha reaches kThreshold. Kept pixel by pixel, so a repaint of part of
// the picture reads only that part, and handed out as rectangles in bands
// from top to bottom, each band's rectangles from left to right (the order
// X's Shape extension calls YXBanded).
//
//   AlphaShape shape;
//   if (shape.Update(pixels, stride, size, painted)) {
//     SetShape(shape.Rectangles());
//   }
//
// Not thread-safe; one per window.
class AlphaShape {
 public:
  // Below the faintest alpha the opacity setting leaves in a drawn pixel
  // (10 % of 255), above the faint fringe of anti-aliased edges.
  static constexpr std::uint32_t kThreshold = 16;

  // Reads `area` of a picture of `size` with `stride` bytes per row; the
  // whole picture when its size is not the last one's. Whether the shape
  // changed (always for a new size).
  bool Update(const unsigned char* pixels, int stride, SIZE size, const RECT& area);
  // Forgets the picture: the next Update reads it whole.
  void Clear();
  SIZE Size() const { return size_; }
  enum class Pixels { kShown, kHidden };
  // The part of `within` whose pixels show (or, for kHidden, do not).
  std::vector<RECT> Rectangles(const RECT& within, Pixels pixels = Pixels::kShown) const;
  std::vector<RECT> Rectangles() const { return Rectangles({0, 0, size_.cx, size_.cy}); }

 private:
  // The runs of row `y` between columns `left` and `right` whose pixels
  // are `value`, as rectangles one pixel high.
  std::vector<RECT> RowRuns(int y, int left, int right, std::uint8_t value) const;

  SIZE size_;
  std::vector<std::uint8_t> shows_;  // 1 for a pixel that shows, row by row
};

}  // namespace os
