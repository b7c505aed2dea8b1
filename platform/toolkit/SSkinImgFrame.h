#pragma once

#include <array>
#include <string_view>

#include "SSkinImgList.h"

namespace toolkit {

// An image list whose cells are nine-grid frames: the corners keep their
// size, the edges stretch along their side and the middle both ways.
//
//   <imgframe name="skin_tip_bkg" src="tip_bkg" margin="3" filter="good"/>
//
// Adds "margin" ("a" or "left,top,right,bottom", 0 or more) to the image
// list's attributes. When the target (or a cell) is smaller than two
// opposite margins, both shrink in proportion. Loop thread only.
class SSkinImgFrame : public SSkinImgList {
 public:
  static constexpr std::string_view kClassName = "imgframe";

  SSkinImgFrame();

 protected:
  void DrawCell(cairo_t* cr, const LazyImage& image, const os::RECT& cell, const os::RECT& rect,
                double alpha) const override;

 private:
  std::array<int, 4> margin_{};  // left, top, right, bottom
};

}  // namespace toolkit
