#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "SProgress.h"

namespace toolkit {

// A horizontal slider ("sliderbar" in layouts): a progress bar whose value
// the user sets with a thumb ("thumbSkin", states normal, hover, pushed,
// disabled). The rail ("bkgndSkin") and its filled part ("posSkin", up to
// the thumb's middle) are centred vertically at their skins' heights. The
// thumb always stays inside the window; with "thumbInRail" it also stays
// inside the rail, without it the rail ends under the thumb's middle at
// either end.
//
// A press on the thumb takes it; a press on the rail brings the thumb's
// middle to the pointer first. While the button is down the thumb follows
// the pointer (the slider holds the host's capture). Every change of value
// the user makes raises EventSliderPos with the new value; SetValue and
// SetRange raise nothing. Loop thread only.
class SSliderBar : public SProgress {
 public:
  static constexpr std::string_view kClassName = "sliderbar";

  SSliderBar();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SProgress::IsClass(className);
  }

  bool IsDragging() const { return grabOffset_.has_value(); }

  void OnMouseLeave() override;
  void OnLButtonDown(os::POINT point, os::WPARAM keys) override;
  void OnLButtonUp(os::POINT point, os::WPARAM keys) override;
  void OnMouseMove(os::POINT point, os::WPARAM keys) override;

 protected:
  void OnPaint(cairo_t* cr) override;
  // Wide enough for the rail and the thumb; as tall as the tallest skin.
  os::SIZE MeasureContent() override;
  os::RECT RailRect() const override;
  os::RECT FilledRect() const override;
  os::RECT ThumbRect() const;

 private:
  os::SIZE ThumbSize() const;
  // The value whose thumb has its left edge at `thumbLeft`.
  int ValueAt(int thumbLeft) const;
  // Moves the thumb so that its grab point is at `x`; raises the event when
  // the value changes.
  void DragTo(int x);
  void SetThumbHovered(bool hovered);
  int ThumbState() const;

  std::shared_ptr<const ISkinObj> thumbSkin_;
  bool isThumbInRail_ = false;
  bool isThumbHovered_ = false;
  // While dragging: where in the thumb the pointer holds it, and the last
  // pointer x handled.
  std::optional<int> grabOffset_;
  int dragX_ = 0;
};

}  // namespace toolkit
