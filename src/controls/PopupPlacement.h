#pragma once

#include "CefTypes.h"
#include "Geometry.h"

namespace controls {

// Where the page's own pop-up widget (an open selection list) is drawn in
// the view, and the shift that takes a view point over it to the page
// point the runtime placed it at. Device pixels, control coordinates.
// UI thread.
class PopupPlacement {
 public:
  // The runtime placed the pop-up at `origin`: keep it inside a view of
  // `view`'s size, preferring its left and top edges. Nothing is shown
  // when the pop-up has no area.
  void Place(const browser::CefRect& origin, os::SIZE view);
  void Close();

  bool IsShown() const { return isShown_; }
  const os::RECT& Rect() const { return rect_; }
  bool IsOver(os::POINT point) const { return rect_.Contains(point); }
  // The shift from the drawn pop-up to the page's pop-up.
  os::POINT Offset() const { return {origin_.x - rect_.left, origin_.y - rect_.top}; }
  // `point` shifted onto the page's pop-up when it lies over the drawn one.
  os::POINT Apply(os::POINT point) const;

 private:
  browser::CefRect origin_;
  os::RECT rect_;
  bool isShown_ = false;
};

}  // namespace controls
