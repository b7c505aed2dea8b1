#pragma once

#include <optional>

#include "Geometry.h"

namespace ui {

// Where the game window is: its frame and its client area, both in root
// coordinates.
struct GamePlace {
  os::RECT window;
  os::RECT clientArea;

  // The place once the client area is at `clientArea`, as the window
  // manager announces a move: the frame moves with it. nullopt when the
  // size changed too, since the frame around it may then differ.
  std::optional<GamePlace> MovedTo(const os::RECT& movedClientArea) const;

  friend bool operator==(const GamePlace&, const GamePlace&) = default;
};

}  // namespace ui
