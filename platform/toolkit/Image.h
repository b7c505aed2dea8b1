#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Geometry.h"

namespace toolkit {

// A decoded picture: an ARGB32 premultiplied cairo surface that never
// changes after decoding, so skins share it as std::shared_ptr<const Image>.
// Decoding may run on any thread; drawing belongs to the thread that paints.
//
//   auto icon = Image::Decode(pngBytes);
//   if (icon) icon->Draw(cr, {0, 0, icon->Width(), icon->Height()}, box);
class Image {
 public:
  // Limits on what Decode accepts from outside.
  static constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;
  static constexpr int kMaxSide = 8192;

  enum class Filter { kNearest, kGood, kBest };

  // Decodes PNG, or an icon file (.ico layout) of PNG pictures, each
  // recognised by its signature. A non-zero `size` scales to that size; when
  // one side is zero it follows the other at the picture's aspect ratio;
  // zero in both keeps the picture's own size. Of an icon's pictures the
  // smallest that covers `size` is taken (exact when the icon holds that
  // size), else the largest; with no size, the largest. SVG art is rendered
  // to PNG when the program is built (cmake/EmbedResources.cmake).
  // nullptr for unreadable data, input over kMaxInputBytes, a picture or
  // requested size over kMaxSide on a side, or a negative size. Images
  // never load other files.
  static std::shared_ptr<const Image> Decode(std::string_view bytes, os::SIZE size = {});
  // The size Decode gives without a size, read from the headers alone; for
  // an icon file its smallest picture's (art built in at several scales
  // holds its 100 % rendering there). nullopt where Decode would fail on
  // the headers.
  static std::optional<os::SIZE> NaturalSize(std::string_view bytes);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int Width() const;
  int Height() const;
  // Owned by the Image; valid while it lives. Do not draw into it.
  cairo_surface_t* Surface() const { return surface_; }

  // Draws the `source` part of the image (clipped to the image) stretched
  // over `target`, with `alpha` (0-1) applied throughout. Pixels outside
  // `source` never bleed in at the edges, so skins can cut states and
  // nine-grid frames from one picture.
  void Draw(cairo_t* cr, const os::RECT& source, const os::RECT& target, Filter filter = Filter::kGood,
            double alpha = 1.0) const;

  // The premultiplied ARGB pixels, row by row, Width() * Height() of them.
  std::vector<std::uint32_t> ToArgb() const;

 private:
  // Takes ownership of an ARGB32 image surface.
  explicit Image(cairo_surface_t* surface);

  cairo_surface_t* surface_;
};

}  // namespace toolkit
