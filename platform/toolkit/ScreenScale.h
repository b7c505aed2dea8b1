#pragma once

#include <cmath>

#include "Geometry.h"

namespace toolkit {

// How layout pixels (what layouts and windows of the tree measure in) map to
// the screen's pixels at a scale in percent: 100 is one to one, 200 draws
// every layout pixel as two by two. A value; any thread.
class ScreenScale {
 public:
  constexpr ScreenScale() = default;
  explicit constexpr ScreenScale(int percent) : percent_(percent) {}

  constexpr int Percent() const { return percent_; }
  constexpr double Factor() const { return percent_ / 100.0; }

  // The nearest screen length.
  int ToScreen(int layout) const { return static_cast<int>(std::lround(layout * Factor())); }
  // A window's size on the screen: every layout pixel fits in it.
  os::SIZE ToScreen(os::SIZE layout) const { return {Up(layout.cx * Factor()), Up(layout.cy * Factor())}; }
  // The screen pixels a layout rectangle touches.
  os::RECT ToScreen(const os::RECT& layout) const {
    return {Down(layout.left * Factor()), Down(layout.top * Factor()), Up(layout.right * Factor()),
            Up(layout.bottom * Factor())};
  }
  // The layout pixels a screen rectangle touches.
  os::RECT ToLayout(const os::RECT& screen) const {
    return {Down(screen.left / Factor()), Down(screen.top / Factor()), Up(screen.right / Factor()),
            Up(screen.bottom / Factor())};
  }
  // The layout pixel a screen pixel lies in.
  os::POINT ToLayout(os::POINT screen) const { return {Down(screen.x / Factor()), Down(screen.y / Factor())}; }
  // The layout size of a window `screen` pixels large: the largest whose
  // screen size (ToScreen) it is, at scales from 100 % up.
  os::SIZE ToLayout(os::SIZE screen) const { return {Down(screen.cx / Factor()), Down(screen.cy / Factor())}; }

  friend constexpr bool operator==(ScreenScale, ScreenScale) = default;

 private:
  // Rounded down or up, forgiving what a product of two exact decimals
  // misses by (1.1 * 100 is 110.00000000000001).
  static int Down(double value) { return static_cast<int>(std::floor(value + kSlack)); }
  static int Up(double value) { return static_cast<int>(std::ceil(value - kSlack)); }
  static constexpr double kSlack = 1e-6;

  int percent_ = 100;
};

}  // namespace toolkit
