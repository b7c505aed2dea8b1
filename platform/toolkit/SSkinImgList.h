#pragma once

#include <memory>
#include <string_view>

#include "ISkinObj.h"
#include "Image.h"
#include "LazyImage.h"

namespace toolkit {

// An image cut into equal cells, one per state, side by side (or stacked
// with vertical="1"); a state's cell is stretched over the target.
//
//   <imglist name="skin_traymenu_icons" src="traymenu_icons" states="9" filter="good"/>
//
// Attributes: "src" (an image resource, refused when it is missing; it is
// decoded when first drawn, at the scale drawn at: LazyImage),
// "states" (1 or more), "vertical" and "filter" ("nearest", "good", "best";
// nearest unless asked). A state past the last draws the last. Without an
// image the skin draws nothing and measures 0 x 0. Loop thread only.
class SSkinImgList : public ISkinObj {
 public:
  static constexpr std::string_view kClassName = "imglist";

  SSkinImgList();

  void Draw(cairo_t* cr, const os::RECT& rect, int state, double alpha) const override;
  os::SIZE GetSkinSize() const override;
  int GetStates() const override { return states_; }

 protected:
  // Draws one cell of the image (`cell` in its units) over `rect`.
  virtual void DrawCell(cairo_t* cr, const LazyImage& image, const os::RECT& cell, const os::RECT& rect,
                        double alpha) const;
  Image::Filter GetFilter() const { return filter_; }

 private:
  // The image pixels of `state`, clamped to the states there are.
  os::RECT CellOf(int state) const;

  std::shared_ptr<const LazyImage> image_;
  int states_ = 1;
  bool isVertical_ = false;
  Image::Filter filter_ = Image::Filter::kNearest;
};

}  // namespace toolkit
