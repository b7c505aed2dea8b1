#pragma once

#include <cstdint>

#include "Geometry.h"
#include "InputMethod.h"
#include "WindowTypes.h"

namespace controls {

// What the browser control reads of the desktop's input state while it
// turns the host's messages into page input: the message time, key states,
// the pointer and the input method. SystemDesktopInput asks the desktop;
// tests hand in a scripted one. UI thread.
class DesktopInput {
 public:
  virtual ~DesktopInput() = default;

  // The time of the message being handled, in milliseconds of a steady clock.
  virtual std::int64_t MessageTimeMs() = 0;
  // As os::GetKeyState: bit 15 while down, bit 0 while a lock key is on.
  virtual std::int16_t GetKeyState(os::WPARAM virtualKey) = 0;
  // The pointer in root coordinates; false when the desktop cannot say.
  virtual bool GetCursorPos(os::POINT& point) = 0;
  virtual bool ImmGetComposition(os::HWND hwnd, os::ImeComposition& composition) = 0;
  virtual bool ImmSetCandidateWindow(os::HWND hwnd, const os::RECT& caret) = 0;
  virtual bool HasKeyboardFocus(os::HWND hwnd) = 0;

  bool IsKeyDown(os::WPARAM virtualKey) { return GetKeyState(virtualKey) < 0; }
  bool IsKeyToggled(os::WPARAM virtualKey) { return (GetKeyState(virtualKey) & 1) != 0; }
};

}  // namespace controls
