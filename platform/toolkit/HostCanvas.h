#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "Geometry.h"

namespace toolkit {

class SWindow;

// The picture of one host window: a premultiplied ARGB surface the size of
// the window and the parts of it that must be painted again, kept as a few
// rectangles that do not touch one another, so that one changed text far
// from another repaints (and shows) only the two of them.
// Loop thread only.
class HostCanvas {
 public:
  HostCanvas() = default;
  ~HostCanvas();
  HostCanvas(const HostCanvas&) = delete;
  HostCanvas& operator=(const HostCanvas&) = delete;

  // A new size drops the picture; everything is dirty afterwards.
  void Resize(os::SIZE size);
  // Gives the picture's memory back (a window off the screen needs none)
  // and keeps its size; everything is dirty afterwards, and the next Render
  // paints the whole picture afresh.
  void Release();
  bool IsReleased() const { return surface_ == nullptr; }
  os::SIZE Size() const { return size_; }
  void Invalidate(const os::RECT& rect);
  bool IsDirty() const { return !dirty_.empty(); }
  // Paints the dirty parts of the tree under `root` and returns them (none
  // when nothing was dirty).
  std::vector<os::RECT> Render(SWindow& root);

  // The picture; nullptr while released.
  const unsigned char* Pixels() const;
  int Stride() const;
  cairo_surface_t* Surface() const { return surface_; }

 private:
  void Allocate();
  void Drop();
  void InvalidateAll();

  os::SIZE size_;
  cairo_surface_t* surface_ = nullptr;
  unsigned char* pixels_ = nullptr;  // the surface's own mapped pages; nullptr when cairo allocated them
  std::size_t pixelBytes_ = 0;
  // Past this many, the dirty parts become their bounding box.
  static constexpr std::size_t kMaxDirtyRects = 8;

  std::vector<os::RECT> dirty_;
};

}  // namespace toolkit
