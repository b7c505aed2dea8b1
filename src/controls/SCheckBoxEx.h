#pragma once

#include <string_view>

#include "SCheckBox.h"

namespace controls {

// The check box with a chosen gap ("checkex" in layouts): attribute
// "spacing", pixels between the check mark and the text ("8", "8px" or
// "8dp"; the toolkit draws at 100 %, so a dp is a pixel), 4 by default.
// The box asks for skin width + spacing + text width and draws its text
// from the client's left edge + skin width + spacing. Everything else is
// the standard check box's. Loop thread only.
class SCheckBoxEx : public toolkit::SCheckBox {
 public:
  static constexpr std::string_view kClassName = "checkex";
  static constexpr int kMaxSpacing = 1000;

  SCheckBoxEx();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SCheckBox::IsClass(className);
  }
};

}  // namespace controls
