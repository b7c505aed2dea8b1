#pragma once

#include <string_view>

#include "SWindow.h"

namespace toolkit {

// A check box ("check" in layouts). Its skin is the check mark in eight
// states (unchecked normal, hover, pushed, disabled, then the same checked),
// drawn unstretched at the left edge and centred vertically; the text
// follows `spacing_` pixels to its right. A click toggles the check, then
// raises EventCmd, so handlers read the new state. Loop thread only.
//
// Derived check boxes may change `spacing_` and draw through CheckRect() and
// TextRect(); GetSkin() is the check skin.
class SCheckBox : public SWindow {
 public:
  static constexpr std::string_view kClassName = "check";
  static constexpr int kDefaultSpacing = 4;

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  void OnClick() override;

 protected:
  void OnPaint(cairo_t* cr) override;
  // Skin width + spacing + text width; the taller of skin and text.
  os::SIZE MeasureContent() override;
  // Where the check skin and the text go, in host coordinates.
  os::RECT CheckRect() const;
  os::RECT TextRect() const;

  int spacing_ = kDefaultSpacing;

 private:
  os::SIZE CheckSize() const;
};

}  // namespace toolkit
