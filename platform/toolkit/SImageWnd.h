#pragma once

#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A picture ("img" in layouts): one state of its skin, the first unless
// "iconIndex" says otherwise, whatever the pointer does. It asks for the
// skin's size. Loop thread only.
class SImageWnd : public SWindow {
 public:
  static constexpr std::string_view kClassName = "img";

  SImageWnd();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  // Shows state `index` of the skin (a state past the skin's last draws the
  // last); false, and nothing changes, for a negative index.
  bool SetIcon(int index);
  int GetIcon() const { return iconIndex_; }

 protected:
  int SkinState() const override { return iconIndex_; }
  os::SIZE MeasureContent() override;

 private:
  int iconIndex_ = 0;
};

}  // namespace toolkit
