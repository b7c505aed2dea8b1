#include "SStatic.h"

namespace toolkit {

os::SIZE SStatic::MeasureContent() {
  const TextStyle& style = GetTextStyle();
  return TextRenderer::Measure(GetWindowText(), style.font, style.format.multiLine ? style.maxWidth : -1);
}

}  // namespace toolkit
