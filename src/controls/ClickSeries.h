#pragma once

#include <cstdint>

#include "CefTypes.h"
#include "Geometry.h"

namespace controls {

// The presses that make single, double and triple clicks: a press continues
// the series when it uses the same button as the last one, lies within half
// the desktop's double-click rectangle of the series' first press, and comes
// within the double-click time of the last press.
//
//   const bool isBroken = series.IsBroken(point, timeMs);
//   int clickCount = series.Press(button, point, timeMs, isBroken);
//
// Points are control coordinates, times milliseconds. UI thread.
class ClickSeries {
 public:
  ClickSeries();

  bool IsBroken(os::POINT point, std::int64_t timeMs) const;
  // Starts the series again: count, position and time 0 (the button stays).
  void Reset();
  // Counts a press; returns the click count to report.
  int Press(browser::cef_mouse_button_type_t button, os::POINT point, std::int64_t timeMs, bool isBroken);
  int Count() const { return count_; }

 private:
  int halfWidth_;
  int halfHeight_;
  double maxInterval_;
  os::POINT first_;
  browser::cef_mouse_button_type_t button_ = browser::MBT_LEFT;
  int count_ = 0;
  double time_ = 0;
};

}  // namespace controls
