#include "SImageWnd.h"

#include <limits>

#include "ValueParsers.h"

namespace toolkit {

SImageWnd::SImageWnd() {
  // A picture shows; clicks belong to what it lies on.
  SetMsgTransparent(true);
  attributes_.Add("iconIndex", [this](std::string_view value) {
    return ParseIntInRange(value, 0, std::numeric_limits<int>::max(), iconIndex_);
  });
}

bool SImageWnd::SetIcon(int index) {
  if (index < 0) {
    return false;
  }
  if (index != iconIndex_) {
    iconIndex_ = index;
    Invalidate();
  }
  return true;
}

os::SIZE SImageWnd::MeasureContent() {
  return GetSkin() != nullptr ? GetSkin()->GetSkinSize() : SWindow::MeasureContent();
}

}  // namespace toolkit
