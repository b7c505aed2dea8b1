#include "HostCanvas.h"

#include <sys/mman.h>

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

HostCanvas::~HostCanvas() { Drop(); }

void HostCanvas::Resize(os::SIZE layoutSize, ScreenScale scale) {
  if (layoutSize == size_ && scale == scale_ && surface_ != nullptr) {
    return;
  }
  Drop();
  keep_.Release();
  size_ = layoutSize;
  scale_ = scale;
  screenSize_ = scale.ToScreen(layoutSize);
  Allocate();
  InvalidateAll();
}

void HostCanvas::Release() {
  Drop();
  InvalidateAll();
}

// The pixels are mapped pages of their own, so that a picture given back
// returns its memory to the system at once: from the heap, a freed picture
// would stay with the process (and raise malloc's threshold for mapping
// the next one).
void HostCanvas::Allocate() {
  const int width = std::max(1, screenSize_.cx);
  const int height = std::max(1, screenSize_.cy);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  pixelBytes_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  void* pixels = mmap(nullptr, pixelBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED) {
    pixels_ = nullptr;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  } else {
    pixels_ = static_cast<unsigned char*>(pixels);
    surface_ = cairo_image_surface_create_for_data(pixels_, CAIRO_FORMAT_ARGB32, width, height, stride);
  }
  keep_.AttachTo(surface_);
}

void HostCanvas::Drop() {
  if (surface_ != nullptr) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  if (pixels_ != nullptr) {
    munmap(pixels_, pixelBytes_);
    pixels_ = nullptr;
  }
}

void HostCanvas::InvalidateAll() {
  dirty_.clear();
  if (screenSize_.cx > 0 && screenSize_.cy > 0) {
    dirty_.push_back({0, 0, screenSize_.cx, screenSize_.cy});
  }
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
  if (dirty_.empty()) {
    return {};
  }
  if (surface_ == nullptr) {
    Allocate();
  }
  std::vector<os::RECT> areas = std::exchange(dirty_, {});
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
