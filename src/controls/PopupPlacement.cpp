#include "PopupPlacement.h"

#include <algorithm>

namespace controls {

void PopupPlacement::Place(const browser::CefRect& origin, os::SIZE view) {
  origin_ = origin;
  if (origin.width <= 0 || origin.height <= 0) {
    return;
  }
  int x = std::max(origin.x, 0);
  if (x + origin.width > view.cx) {
    x = view.cx - origin.width;
  }
  int y = std::max(origin.y, 0);
  if (y + origin.height > view.cy) {
    y = view.cy - origin.height;
  }
  x = std::max(x, 0);
  y = std::max(y, 0);
  rect_ = {x, y, x + origin.width, y + origin.height};
  isShown_ = true;
}

void PopupPlacement::Close() {
  origin_ = {};
  rect_ = {};
  isShown_ = false;
}

os::POINT PopupPlacement::Apply(os::POINT point) const {
  if (!IsOver(point)) {
    return point;
  }
  const os::POINT offset = Offset();
  return {point.x + offset.x, point.y + offset.y};
}

}  // namespace controls
