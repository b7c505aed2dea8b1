#pragma once

#include <memory>

#include "DesktopWindows.h"

namespace ui {

// Whether one of the bar's dialogs still moves with the game window: until
// the user drags it (it moves while the left button is held), for the rest
// of the run. UI thread only.
class GameFollowing {
 public:
  bool FollowsGame() const { return followsGame_; }
  // For each WM_MOVING of the dialog.
  void OnMoving();

 private:
  std::unique_ptr<os::DesktopWindows> desktop_;  // asked whether the button is held
  bool followsGame_ = true;
};

}  // namespace ui
