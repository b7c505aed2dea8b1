#pragma once

#include <cairo.h>

#include <memory>
#include <string_view>

#include "Geometry.h"
#include "Image.h"

namespace toolkit {

// Art that is decoded when it is drawn, at the scale it is drawn at: a
// picture (PNG, or renderings of one picture at several scales in the icon
// file layout, as SVG art is built in) whose size is that of its 100 %
// picture, known without decoding. Drawing on a context that scales (a host
// drawing at 200 %) decodes it at that scale from the rendering that covers
// it, so it stays sharp; what was decoded lives as long as a surface it was
// drawn on keeps it (ImageKeep), and a drawing at another scale decodes anew.
// Skins share it. Loop thread only.
//
//   auto art = LazyImage::Create(bytes);                  // nothing decoded yet
//   art->Draw(cr, {0, 0, 68, 68}, {10, 10, 78, 78});      // decoded now
class LazyImage {
 public:
  // nullptr when `bytes` hold no picture Image::Decode would take. The
  // bytes must outlive the object (embedded resources live forever).
  static std::shared_ptr<const LazyImage> Create(std::string_view bytes);

  LazyImage(const LazyImage&) = delete;
  LazyImage& operator=(const LazyImage&) = delete;

  // The picture's size at 100 %: the units of Draw's `source`.
  os::SIZE Size() const { return size_; }
  // As Image::Draw, with `source` in units of Size().
  void Draw(cairo_t* cr, const os::RECT& source, const os::RECT& target, Image::Filter filter = Image::Filter::kGood,
            double alpha = 1.0) const;

 private:
  LazyImage(std::string_view bytes, os::SIZE size) : bytes_(bytes), size_(size) {}
  // The picture decoded for the scale `cr` draws at; nullptr when it cannot be.
  std::shared_ptr<const Image> DecodedFor(cairo_t* cr) const;

  std::string_view bytes_;
  os::SIZE size_;
  mutable std::weak_ptr<const Image> decoded_;
};

}  // namespace toolkit
