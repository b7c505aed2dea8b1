#pragma once

#include <memory>

#include "DesktopInput.h"
#include "DesktopWindows.h"

namespace controls {

// The desktop's own input state: os::GetKeyState and the input-method
// functions of the desktop layer, a steady clock for message times, and the
// pointer through a desktop connection opened on first use. UI thread.
class SystemDesktopInput final : public DesktopInput {
 public:
  std::int64_t MessageTimeMs() override;
  std::int16_t GetKeyState(os::WPARAM virtualKey) override;
  bool GetCursorPos(os::POINT& point) override;
  bool ImmGetComposition(os::HWND hwnd, os::ImeComposition& composition) override;
  bool ImmSetCandidateWindow(os::HWND hwnd, const os::RECT& caret) override;
  bool HasKeyboardFocus(os::HWND hwnd) override;

 private:
  std::unique_ptr<os::DesktopWindows> desktop_;
};

}  // namespace controls
