#pragma once

#include <algorithm>

namespace os {

struct POINT {
  int x = 0;
  int y = 0;

  friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  int cx = 0;
  int cy = 0;

  friend bool operator==(const SIZE&, const SIZE&) = default;
};

// A rectangle in pixels; right and bottom lie just outside it.
struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(POINT point) const { return point.x >= left && point.x < right && point.y >= top && point.y < bottom; }
  RECT Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

// The common part of two rectangles; empty (all zero) when they do not meet.
inline RECT Intersect(const RECT& a, const RECT& b) {
  const RECT common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return common.IsEmpty() ? RECT{} : common;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT Union(const RECT& a, const RECT& b) {
  if (a.IsEmpty()) {
    return b;
  }
  if (b.IsEmpty()) {
    return a;
  }
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace os
