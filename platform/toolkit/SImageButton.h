#pragma once

#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A button drawn by its skin's states (normal, hover, pushed, disabled) with
// its text, if any, centred on top unless the layout aligns it otherwise. A
// click (press and release over the enabled button) raises EventCmd; a
// release elsewhere raises nothing. Loop thread only.
class SImageButton : public SWindow {
 public:
  static constexpr std::string_view kClassName = "imgbtn";

  SImageButton();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

 protected:
  // The larger of the skin and the text.
  os::SIZE MeasureContent() override;
};

// The same button under the layout tag "button", where layouts give it a text.
class SButton : public SImageButton {
 public:
  static constexpr std::string_view kClassName = "button";

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SImageButton::IsClass(className);
  }
};

}  // namespace toolkit
