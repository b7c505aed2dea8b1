#include "HostCanvas.h"

#include <utility>

#include "SWindow.h"

namespace toolkit {

namespace {

// Whether two rectangles overlap or share an edge.
bool Touches(const os::RECT& a, const os::RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

os::RECT Bounds(const std::vector<os::RECT>& rects) {
  os::RECT bounds;
  for (const os::RECT& rect : rects) {
    bounds = Union(bounds, rect);
  }
  return bounds;
}

}  // namespace

HostCanvas::~HostCanvas() {
  if (surface_ != nullptr) {
    cairo_surface_destroy(surface_);
  }
}

void HostCanvas::Resize(os::SIZE layoutSize, ScreenScale scale) {
  if (layoutSize == size_ && scale == scale_ && surface_ != nullptr) {
    return;
  }
  if (surface_ != nullptr) {
    cairo_surface_destroy(surface_);
  }
  keep_.Release();
  size_ = layoutSize;
  scale_ = scale;
  screenSize_ = scale.ToScreen(layoutSize);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, screenSize_.cx), std::max(1, screenSize_.cy));
  keep_.AttachTo(surface_);
  dirty_ = {{0, 0, screenSize_.cx, screenSize_.cy}};
}

void HostCanvas::Invalidate(const os::RECT& rect) {
  os::RECT added = Intersect(scale_.ToScreen(rect), {0, 0, screenSize_.cx, screenSize_.cy});
  if (added.IsEmpty()) {
    return;
  }
  // Whatever the new part touches joins it, until it touches nothing more:
  // no pixel is painted twice.
  for (auto touching = dirty_.begin(); touching != dirty_.end();) {
    if (Touches(*touching, added)) {
      added = Union(added, *touching);
      dirty_.erase(touching);
      touching = dirty_.begin();
    } else {
      ++touching;
    }
  }
  dirty_.push_back(added);
  if (dirty_.size() > kMaxDirtyRects) {
    dirty_ = {Bounds(dirty_)};
  }
}

std::vector<os::RECT> HostCanvas::Render(SWindow& root) {
  std::vector<os::RECT> areas = std::exchange(dirty_, {});
  if (surface_ == nullptr) {
    return {};
  }
  cairo_t* cr = cairo_create(surface_);
  for (const os::RECT& area : areas) {
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, scale_.Factor(), scale_.Factor());
    root.Paint(cr, scale_.ToLayout(area));
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
  return areas;
}

const unsigned char* HostCanvas::Pixels() const {
  return surface_ != nullptr ? cairo_image_surface_get_data(surface_) : nullptr;
}

int HostCanvas::Stride() const { return surface_ != nullptr ? cairo_image_surface_get_stride(surface_) : 0; }

}  // namespace toolkit
