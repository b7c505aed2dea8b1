#include "AlphaShape.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

std::uint32_t AlphaAt(const unsigned char* row, int x) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
  return pixel >> 24;
}

// Whether two rows' runs cover the same columns (their rows aside).
bool SameColumns(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const RECT& x, const RECT& y) { return x.left == y.left && x.right == y.right; });
}

}  // namespace

bool AlphaShape::Update(const unsigned char* pixels, int stride, SIZE size, const RECT& area) {
  RECT read = Intersect(area, {0, 0, size.cx, size.cy});
  const bool isNewSize = size != size_;
  if (isNewSize) {
    size_ = size;
    shows_.assign(static_cast<std::size_t>(std::max(size.cx, 0)) * static_cast<std::size_t>(std::max(size.cy, 0)), 0);
    read = {0, 0, size.cx, size.cy};
  }
  bool isChanged = isNewSize;
  for (int y = read.top; y < read.bottom; ++y) {
    const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* shows = shows_.data() + static_cast<std::ptrdiff_t>(y) * size_.cx;
    for (int x = read.left; x < read.right; ++x) {
      const std::uint8_t isShown = AlphaAt(row, x) >= kThreshold ? 1 : 0;
      isChanged = isChanged || shows[x] != isShown;
      shows[x] = isShown;
    }
  }
  return isChanged;
}

void AlphaShape::Clear() {
  size_ = {};
  shows_.clear();
}

std::vector<RECT> AlphaShape::RowRuns(int y, int left, int right, std::uint8_t value) const {
  std::vector<RECT> runs;
  const std::uint8_t* shows = shows_.data() + static_cast<std::ptrdiff_t>(y) * size_.cx;
  for (int x = left; x < right;) {
    if (shows[x] != value) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < right && shows[x] == value) {
      ++x;
    }
    runs.push_back({start, y, x, y + 1});
  }
  return runs;
}

std::vector<RECT> AlphaShape::Rectangles(const RECT& within, Pixels pixels) const {
  const RECT area = Intersect(within, {0, 0, size_.cx, size_.cy});
  const std::uint8_t value = pixels == Pixels::kShown ? 1 : 0;
  std::vector<RECT> rectangles;
  std::vector<RECT> band;  // the runs of the band being grown
  std::size_t bandStart = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    std::vector<RECT> runs = RowRuns(y, area.left, area.right, value);
    if (y > area.top && SameColumns(runs, band)) {
      for (std::size_t i = bandStart; i < rectangles.size(); ++i) {
        rectangles[i].bottom = y + 1;
      }
      continue;
    }
    bandStart = rectangles.size();
    rectangles.insert(rectangles.end(), runs.begin(), runs.end());
    band = std::move(runs);
  }
  return rectangles;
}

}  // namespace os
