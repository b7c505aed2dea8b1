#pragma once

#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A caption ("caption" in layouts): a plain window whose press lets the
// window manager drag the host window. Loop thread only.
class SCaption : public SWindow {
 public:
  static constexpr std::string_view kClassName = "caption";

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  bool DragsHost() const override { return true; }
};

}  // namespace toolkit
