#pragma once

#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A text label ("text" in layouts): its text on one line or, with the text
// style's "multiLine", wrapped at "maxWidth". Loop thread only.
class SStatic : public SWindow {
 public:
  static constexpr std::string_view kClassName = "text";

  // A label shows; clicks belong to what it lies on.
  SStatic() { SetMsgTransparent(true); }

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

 protected:
  // The text's size; an empty label keeps one line's height, so the layout
  // does not move when its text arrives.
  os::SIZE MeasureContent() override;
};

}  // namespace toolkit
