#include "HostCanvas.h"

#include "SWindow.h"

namespace toolkit {

HostCanvas::~HostCanvas() {
  if (surface_ != nullptr) {
    cairo_surface_destroy(surface_);
  }
}

void HostCanvas::Resize(os::SIZE size) {
  if (size == size_ && surface_ != nullptr) {
    return;
  }
  if (surface_ != nullptr) {
    cairo_surface_destroy(surface_);
  }
  size_ = size;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, size.cx), std::max(1, size.cy));
  dirty_ = {0, 0, size.cx, size.cy};
}

void HostCanvas::Invalidate(const os::RECT& rect) { dirty_ = Union(dirty_, Intersect(rect, {0, 0, size_.cx, size_.cy})); }

os::RECT HostCanvas::Render(SWindow& root) {
  const os::RECT area = dirty_;
  dirty_ = {};
  if (area.IsEmpty() || surface_ == nullptr) {
    return {};
  }
  cairo_t* cr = cairo_create(surface_);
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  root.Paint(cr, area);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
  return area;
}

const unsigned char* HostCanvas::Pixels() const {
  return surface_ != nullptr ? cairo_image_surface_get_data(surface_) : nullptr;
}

int HostCanvas::Stride() const { return surface_ != nullptr ? cairo_image_surface_get_stride(surface_) : 0; }

}  // namespace toolkit
