#pragma once

#include <memory>
#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A progress bar ("progress" in layouts): "bkgndSkin" over the rail and
// "posSkin" over its part up to the value. "min", "max" and "value" may come
// in any order: the value is kept as given and clamped to the range when
// read; a range whose maximum falls below its minimum closes up to the last
// one given. Loop thread only.
class SProgress : public SWindow {
 public:
  static constexpr std::string_view kClassName = "progress";

  SProgress();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  // The value, within the range.
  int GetValue() const;
  // Clamps `value` into the range and repaints; raises no event. Whether the
  // value changed.
  bool SetValue(int value);
  // A maximum below `minimum` is taken as `minimum`; the value is clamped.
  void SetRange(int minimum, int maximum);
  int GetMin() const { return minimum_; }
  int GetMax() const { return maximum_; }

 protected:
  // The base look, then the rail and its filled part.
  void OnPaint(cairo_t* cr) override;
  // The background skin's size.
  os::SIZE MeasureContent() override;
  // Where the rail and its filled part are drawn, in host coordinates; the
  // progress bar's rail is its client area.
  virtual os::RECT RailRect() const;
  virtual os::RECT FilledRect() const;
  // How far the value is into the range, 0 to 1 (0 for an empty range).
  double Fraction() const;
  const ISkinObj* BackgroundSkin() const { return backgroundSkin_.get(); }
  const ISkinObj* PositionSkin() const { return positionSkin_.get(); }

 private:
  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  std::shared_ptr<const ISkinObj> backgroundSkin_;
  std::shared_ptr<const ISkinObj> positionSkin_;
};

}  // namespace toolkit
