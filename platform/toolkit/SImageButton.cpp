#include "SImageButton.h"

#include <algorithm>

namespace toolkit {

SImageButton::SImageButton() {
  // Defaults through the table, so a layout or a style class can still align the text.
  attributes_.Set("align", "center");
  attributes_.Set("valign", "center");
}

os::SIZE SImageButton::MeasureContent() {
  const os::SIZE skin = GetSkin() != nullptr ? GetSkin()->GetSkinSize() : os::SIZE{};
  const os::SIZE text =
      GetWindowText().empty() ? os::SIZE{} : TextRenderer::Measure(GetWindowText(), GetTextStyle().font, -1, HostScale());
  return {std::max(skin.cx, text.cx), std::max(skin.cy, text.cy)};
}

}  // namespace toolkit
