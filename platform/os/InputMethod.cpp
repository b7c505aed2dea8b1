#include "InputMethod.h"

#include "X11Display.h"
#include "X11InputContext.h"
#include "X11Window.h"

namespace os {

namespace {

X11Window* WindowOf(HWND hwnd) {
  X11Display* display = X11Display::Current();
  return display == nullptr ? nullptr : display->Find(hwnd);
}

X11InputContext* InputContextOf(HWND hwnd) {
  X11Window* window = WindowOf(hwnd);
  return window == nullptr ? nullptr : window->InputContext();
}

}  // namespace

bool ImmGetComposition(HWND hwnd, ImeComposition& composition) {
  X11InputContext* context = InputContextOf(hwnd);
  if (context == nullptr) {
    return false;
  }
  composition = context->Preedit().Composition();
  return true;
}

bool ImmSetCandidateWindow(HWND hwnd, const RECT& caret) {
  X11InputContext* context = InputContextOf(hwnd);
  return context != nullptr && context->SetCandidatePosition(caret);
}

bool HasKeyboardFocus(HWND hwnd) {
  const X11Window* window = WindowOf(hwnd);
  return window != nullptr && window->HasFocus();
}

std::int16_t GetKeyState(WPARAM virtualKey) {
  X11Display* display = X11Display::Current();
  return display == nullptr ? 0 : display->Keyboard().State(virtualKey);
}

}  // namespace os
