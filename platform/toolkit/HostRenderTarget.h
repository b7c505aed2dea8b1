#pragma once

#include <cairo.h>

#include <functional>

#include "Geometry.h"
#include "ScreenScale.h"

namespace toolkit {

// Drawing into a host window outside its paint cycle: a cairo context on the
// host's picture, in layout pixels at the host's scale, clipped to one
// rectangle (host coordinates). Releasing it (destroying the object) puts
// exactly that rectangle on the screen at once.
//
//   if (auto target = host->GetRenderTarget(rect)) {
//     cairo_set_source_surface(target->Context(), picture, rect.left, rect.top);
//     cairo_paint(target->Context());
//   }  // on screen here
//
// Loop thread only; the host must outlive the object.
class HostRenderTarget {
 public:
  using Present = std::function<void(const os::RECT& rect)>;

  // Draws on `surface`, which the host owns, at `scale`; `present` shows
  // the screen pixels of `rect`.
  HostRenderTarget(cairo_surface_t* surface, const os::RECT& rect, ScreenScale scale, Present present);
  ~HostRenderTarget();
  HostRenderTarget(const HostRenderTarget&) = delete;
  HostRenderTarget& operator=(const HostRenderTarget&) = delete;

  cairo_t* Context() const { return cr_; }
  const os::RECT& Rect() const { return rect_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  os::RECT rect_;
  os::RECT screenRect_;
  Present present_;
};

}  // namespace toolkit
