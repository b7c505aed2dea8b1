#include "SystemDesktopInput.h"

#include <chrono>

namespace controls {

std::int64_t SystemDesktopInput::MessageTimeMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::int16_t SystemDesktopInput::GetKeyState(os::WPARAM virtualKey) { return os::GetKeyState(virtualKey); }

bool SystemDesktopInput::GetCursorPos(os::POINT& point) {
  if (!desktop_) {
    desktop_ = os::DesktopWindows::Open();
  }
  return desktop_ && desktop_->GetCursorPos(point);
}

bool SystemDesktopInput::ImmGetComposition(os::HWND hwnd, os::ImeComposition& composition) {
  return os::ImmGetComposition(hwnd, composition);
}

bool SystemDesktopInput::ImmSetCandidateWindow(os::HWND hwnd, const os::RECT& caret) {
  return os::ImmSetCandidateWindow(hwnd, caret);
}

bool SystemDesktopInput::HasKeyboardFocus(os::HWND hwnd) { return os::HasKeyboardFocus(hwnd); }

}  // namespace controls
