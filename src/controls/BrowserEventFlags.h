#pragma once

#include <cstdint>

#include "DesktopInput.h"
#include "WindowTypes.h"

namespace controls {

// The runtime's event flags (browser::EVENTFLAG_*) for the host's messages. UI thread.
class BrowserEventFlags {
 public:
  // A mouse message: Shift, Control and the buttons from its MK_* key state,
  // Alt, Num Lock and Caps Lock from the desktop.
  static std::uint32_t ForMouse(os::WPARAM keys, DesktopInput& desktop);
  // A key message with its key code and lParam: the modifier keys and locks
  // from the desktop, and whether the key is on the number pad or the left
  // or right key of a pair.
  static std::uint32_t ForKey(os::WPARAM keyCode, os::LPARAM lParam, DesktopInput& desktop);

 private:
  static std::uint32_t Locks(DesktopInput& desktop);
  static std::uint32_t KeyPosition(os::WPARAM keyCode, os::LPARAM lParam, DesktopInput& desktop);
};

}  // namespace controls
