#pragma once

#include <memory>
#include <string>

#include "Geometry.h"
#include "X11Display.h"
#include "X11Preedit.h"

namespace os {

// The XIM input context of one of our windows. It turns key presses into
// the text they type and, when the input method composes on the spot, its
// pre-edit into WM_IME_* messages to the window (X11Preedit).
//
// Owned by the window, but may outlive it (X11Display::Retire): the input
// method's callbacks may run while the window is being destroyed. Messages
// go to the window's handle and stop once the window is gone. Loop thread only.
class X11InputContext {
 public:
  // On the spot (pre-edit callbacks) when the display's input method offers
  // it, else with the input method drawing nothing itself. nullptr when the
  // display has no input method or it refuses the window.
  static std::unique_ptr<X11InputContext> Create(X11Display& display, XWindowId window);
  ~X11InputContext();
  X11InputContext(const X11InputContext&) = delete;
  X11InputContext& operator=(const X11InputContext&) = delete;

  bool IsOnTheSpot() const { return isOnTheSpot_; }
  // Ends any composition and forgets the XIM context without destroying it:
  // Xlib has done that along with the input method, which has gone away.
  // The object then types nothing.
  void Abandon();
  void SetFocus(bool isFocused);
  // The text a key press types, or that the input method commits (a press
  // with keycode 0); empty for keys that type nothing.
  std::wstring LookupText(const _XEvent& keyPress);
  // Asks the input method to place its candidate window at `caret` (client
  // coordinates, the text's baseline at the bottom). False when it refuses.
  bool SetCandidatePosition(const RECT& caret);
  X11Preedit& Preedit() { return preedit_; }

 private:
  X11InputContext(X11Display& display, XWindowId window);
  bool Open(_XIM* inputMethod, bool isOnTheSpot);

  XWindowId window_;
  _XIC* context_ = nullptr;
  bool isOnTheSpot_ = false;
  X11Preedit preedit_;
};

}  // namespace os
