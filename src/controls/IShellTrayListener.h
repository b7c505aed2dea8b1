#pragma once

#include "WindowTypes.h"

namespace controls {

// What the tray icon's message window reports to the control that owns it.
// Loop thread only.
class IShellTrayListener {
 public:
  virtual ~IShellTrayListener() = default;
  // The animation timer ticked: show the next frame.
  virtual void OnNextFrame() = 0;
  // A notice of the icon (the callback message, wParam, lParam).
  virtual void OnTrayNotify(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) = 0;
  // The tray came back: put the icon in again.
  virtual void OnReAddIcon() = 0;
};

}  // namespace controls
