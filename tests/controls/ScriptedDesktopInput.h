#pragma once

#include <map>
#include <vector>

#include "DesktopInput.h"

namespace controls::testing {

// The desktop's input state as a test sets it: the message clock, keys that
// are down or toggled, the pointer, the input method's composition, and the
// candidate-window places the control asked for.
class ScriptedDesktopInput final : public DesktopInput {
 public:
  std::int64_t nowMs = 1'000'000;
  std::map<os::WPARAM, std::int16_t> keyStates;
  os::POINT cursor;
  bool hasInputContext = true;
  os::ImeComposition composition;
  bool hasFocus = true;
  std::vector<os::RECT> candidateWindows;

  void Press(os::WPARAM key) { keyStates[key] = static_cast<std::int16_t>(0x8000); }
  void Toggle(os::WPARAM key) { keyStates[key] = 1; }
  void ReleaseAll() { keyStates.clear(); }

  std::int64_t MessageTimeMs() override { return nowMs; }
  std::int16_t GetKeyState(os::WPARAM virtualKey) override {
    const auto found = keyStates.find(virtualKey);
    return found != keyStates.end() ? found->second : std::int16_t{0};
  }
  bool GetCursorPos(os::POINT& point) override {
    point = cursor;
    return true;
  }
  bool ImmGetComposition(os::HWND, os::ImeComposition& result) override {
    result = composition;
    return hasInputContext;
  }
  bool ImmSetCandidateWindow(os::HWND, const os::RECT& caret) override {
    candidateWindows.push_back(caret);
    return hasInputContext;
  }
  bool HasKeyboardFocus(os::HWND) override { return hasFocus; }
};

}  // namespace controls::testing
