#pragma once

#include <cairo.h>

#include "Geometry.h"

namespace toolkit {

class SWindow;

// The picture of one host window: a premultiplied ARGB surface the size of
// the window and the part of it that must be painted again.
// Loop thread only.
class HostCanvas {
 public:
  HostCanvas() = default;
  ~HostCanvas();
  HostCanvas(const HostCanvas&) = delete;
  HostCanvas& operator=(const HostCanvas&) = delete;

  // A new size drops the picture; everything is dirty afterwards.
  void Resize(os::SIZE size);
  os::SIZE Size() const { return size_; }
  void Invalidate(const os::RECT& rect);
  bool IsDirty() const { return !dirty_.IsEmpty(); }
  // Paints the dirty part of the tree under `root` and returns that part
  // (empty when nothing was dirty).
  os::RECT Render(SWindow& root);

  const unsigned char* Pixels() const;
  int Stride() const;
  cairo_surface_t* Surface() const { return surface_; }

 private:
  os::SIZE size_;
  cairo_surface_t* surface_ = nullptr;
  os::RECT dirty_;
};

}  // namespace toolkit
