#include "GamePlace.h"

namespace ui {

std::optional<GamePlace> GamePlace::MovedTo(const os::RECT& movedClientArea) const {
  if (movedClientArea.Width() != clientArea.Width() || movedClientArea.Height() != clientArea.Height()) {
    return std::nullopt;
  }
  const int dx = movedClientArea.left - clientArea.left;
  const int dy = movedClientArea.top - clientArea.top;
  return GamePlace{window.Offset(dx, dy), movedClientArea};
}

}  // namespace ui
