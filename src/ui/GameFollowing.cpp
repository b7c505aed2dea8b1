/*
 * Turns a move made under a held button into a lasting stop.
 */
#include "GameFollowing.h"

namespace ui {

void GameFollowing::OnMoving() {
  // After a failed open, the next move tries again.
  if (!desktop_) {
    desktop_ = os::DesktopWindows::Open();
  }
  if (desktop_ && desktop_->IsLeftButtonDown()) {
    followsGame_ = false;
  }
}

}  // namespace ui
