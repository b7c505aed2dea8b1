#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "Geometry.h"
#include "ImageKeep.h"
#include "ScreenScale.h"

namespace toolkit {

class SWindow;

// The picture of one host window: a premultiplied ARGB surface of the
// window's screen pixels, on which the tree (measured in layout pixels) is
// drawn at the host's scale, and the parts of it that must be painted
// again, kept as a few screen rectangles that do not touch one another, so
// that one changed text far from another repaints (and shows) only the two
// of them. It keeps the art it drew decoded (ImageKeep) until Resize or
// ReleaseImages. Loop thread only.
class HostCanvas {
 public:
  HostCanvas() = default;
  ~HostCanvas();
  HostCanvas(const HostCanvas&) = delete;
  HostCanvas& operator=(const HostCanvas&) = delete;

  // A new size or scale drops the picture; everything is dirty afterwards.
  void Resize(os::SIZE layoutSize, ScreenScale scale = ScreenScale());
  // Gives the picture's memory back (a hidden window needs none) and keeps
  // its size and the art it decoded; everything is dirty afterwards, and
  // the next Render paints the whole picture afresh.
  void Release();
  bool IsReleased() const { return surface_ == nullptr; }
  // In layout pixels.
  os::SIZE Size() const { return size_; }
  // In screen pixels: the surface's.
  os::SIZE ScreenSize() const { return screenSize_; }
  ScreenScale Scale() const { return scale_; }
  // `rect` in layout pixels.
  void Invalidate(const os::RECT& rect);
  bool IsDirty() const { return !dirty_.empty(); }
  // Paints the dirty parts of the tree under `root` and returns them, in
  // screen pixels (none when nothing was dirty).
  std::vector<os::RECT> Render(SWindow& root);
  // Lets the art drawn so far go; it is decoded again when next drawn.
  void ReleaseImages() { keep_.Release(); }
  const ImageKeep& Images() const { return keep_; }

  // The picture; nullptr while released.
  const unsigned char* Pixels() const;
  int Stride() const;
  cairo_surface_t* Surface() const { return surface_; }

 private:
  void Allocate();
  void Drop();
  void InvalidateAll();

  os::SIZE size_;
  os::SIZE screenSize_;
  ScreenScale scale_;
  cairo_surface_t* surface_ = nullptr;
  unsigned char* pixels_ = nullptr;  // the surface's own mapped pages; nullptr when cairo allocated them
  std::size_t pixelBytes_ = 0;
  // Past this many, the dirty parts become their bounding box.
  static constexpr std::size_t kMaxDirtyRects = 8;

  std::vector<os::RECT> dirty_;
  ImageKeep keep_;
};

}  // namespace toolkit
