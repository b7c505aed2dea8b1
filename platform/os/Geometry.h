#pragma once

namespace os {

// A rectangle in pixels; right and bottom lie just outside it.
struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  int x = 0;
  int y = 0;

  friend bool operator==(const POINT&, const POINT&) = default;
};

}  // namespace os
