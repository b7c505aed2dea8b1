#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "Image.h"

namespace toolkit {

class LazyImage;

// The pictures that what was drawn on one surface (a host's canvas) holds
// decoded: art decoded while drawing there stays decoded while some surface
// it was drawn on keeps it, and goes when the last one lets go (its window
// is hidden, or drawn again at another scale). Loop thread only.
//
//   ImageKeep keep;
//   keep.AttachTo(surface);            // drawings on `surface` keep their pictures here
//   ...
//   keep.Release();                    // the window is hidden
class ImageKeep {
 public:
  ImageKeep() = default;
  ImageKeep(const ImageKeep&) = delete;
  ImageKeep& operator=(const ImageKeep&) = delete;

  // Drawings on `surface` keep here what they decode, until the surface goes.
  void AttachTo(cairo_surface_t* surface);
  // Keeps `image` for as long as the surface `cr` draws on keeps its
  // pictures; nothing when that surface has no keep (it is then decoded for
  // each drawing).
  static void Hold(cairo_t* cr, std::shared_ptr<const Image> image);
  void Release() { images_.clear(); }
  std::size_t Count() const { return images_.size(); }

 private:
  std::vector<std::shared_ptr<const Image>> images_;
};

}  // namespace toolkit
