#include "SCheckBox.h"

#include <algorithm>

namespace toolkit {

void SCheckBox::OnClick() {
  SetCheck(!IsChecked());
  FireCommand();
}

void SCheckBox::OnPaint(cairo_t* cr) {
  DrawBackground(cr);
  const int state = SkinState();
  if (GetSkin() != nullptr) {
    GetSkin()->Draw(cr, CheckRect(), state, 1.0);
  }
  if (!GetWindowText().empty()) {
    DrawText(cr, TextRect(), state % kCheckedOffset);
  }
}

os::SIZE SCheckBox::MeasureContent() {
  const os::SIZE check = CheckSize();
  const os::SIZE text = TextRenderer::Measure(GetWindowText(), GetTextStyle().font, -1, HostScale());
  return {check.cx + spacing_ + text.cx, std::max(check.cy, text.cy)};
}

os::RECT SCheckBox::CheckRect() const {
  const os::RECT client = GetClientRect();
  const os::SIZE check = CheckSize();
  const int top = client.top + (client.Height() - check.cy) / 2;
  return {client.left, top, client.left + check.cx, top + check.cy};
}

os::RECT SCheckBox::TextRect() const {
  os::RECT text = GetClientRect();
  text.left = std::min(text.right, text.left + CheckSize().cx + spacing_);
  return text;
}

os::SIZE SCheckBox::CheckSize() const { return GetSkin() != nullptr ? GetSkin()->GetSkinSize() : os::SIZE{}; }

}  // namespace toolkit
