#include "ClickSeries.h"

#include <cstdlib>

#include "DesktopWindows.h"

namespace controls {

ClickSeries::ClickSeries()
    : halfWidth_(os::GetSystemMetrics(os::SM_CXDOUBLECLK) / 2),
      halfHeight_(os::GetSystemMetrics(os::SM_CYDOUBLECLK) / 2),
      maxInterval_(os::GetDoubleClickTime()) {}

bool ClickSeries::IsBroken(os::POINT point, std::int64_t timeMs) const {
  return std::abs(first_.x - point.x) > halfWidth_ || std::abs(first_.y - point.y) > halfHeight_ ||
         static_cast<double>(timeMs) - time_ > maxInterval_;
}

void ClickSeries::Reset() {
  count_ = 0;
  first_ = {};
  time_ = 0;
}

int ClickSeries::Press(browser::cef_mouse_button_type_t button, os::POINT point, std::int64_t timeMs, bool isBroken) {
  if (!isBroken && button == button_) {
    ++count_;
  } else {
    count_ = 1;
    first_ = point;
  }
  time_ = static_cast<double>(timeMs);
  button_ = button;
  return count_;
}

}  // namespace controls
