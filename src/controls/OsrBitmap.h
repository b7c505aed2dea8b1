#pragma once

#include <cairo.h>

#include "Geometry.h"

namespace controls {

// A premultiplied 32-bit picture (cairo ARGB32, the runtime's BGRA byte
// order) for the browser control: the page as the runtime last painted it,
// or the host's pixels under the control. An origin lets it be addressed in
// the host's coordinates, and a scale in its layout pixels (each of them
// `scale` pixels of the picture, as the host draws at). UI thread; owns its
// surface.
class OsrBitmap {
 public:
  OsrBitmap(int width, int height);
  ~OsrBitmap();
  OsrBitmap(const OsrBitmap&) = delete;
  OsrBitmap& operator=(const OsrBitmap&) = delete;

  // A new size drops the picture (all transparent); the origin stays.
  void Resize(int width, int height);
  // Where the picture's top-left pixel lies in the coordinates it is drawn with.
  void SetOrigin(os::POINT origin);
  // Pixels of the picture per unit of the coordinates it is drawn with.
  void SetScale(double scale);
  // Takes width x height pixels, rows top to bottom, 4 bytes each, as they
  // are; resized first when the size differs.
  void CopyPixels(const void* pixels, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_surface_t* Surface() const { return surface_; }

 private:
  int width_;
  int height_;
  os::POINT origin_;
  double scale_ = 1.0;
  cairo_surface_t* surface_;
};

}  // namespace controls
