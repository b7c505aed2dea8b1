#pragma once

#include <bitset>
#include <cstdint>

#include "WindowTypes.h"
#include "X11KeyMap.h"

namespace os {

// The keyboard as the UI thread's input events left it: which keys are
// down, which lock keys are on, and what that makes of the next key
// message. Fed by X11Window from the key and pointer events of our windows;
// read by GetKeyState. One per X11Display, UI thread only.
class KeyboardState {
 public:
  // Brings Shift, Ctrl and Alt in line with the modifiers an event says are
  // held: a modifier pressed or released while another client had the focus
  // is seen on our next event. A held modifier none of whose sides we saw
  // go down counts as its left side.
  void SyncModifiers(bool isShiftDown, bool isControlDown, bool isAltDown);
  void SetLocks(bool isCapsLockOn, bool isNumLockOn, bool isScrollLockOn);
  // Records a key press or release; returns whether the key was down
  // before (a press of a key that is down is an auto-repeat).
  bool Apply(const KeyDescription& key, bool isPress);

  // Bit 15 while down, bit 0 while a lock key is on (GetKeyState).
  std::int16_t State(WPARAM virtualKey) const;
  // VK_SHIFT, VK_CONTROL and VK_MENU are down when either side is.
  bool IsDown(WPARAM virtualKey) const;

  // The message Windows sends for the key event just applied: WM_SYSKEY*
  // while Alt is held without Ctrl, for F10, and for Alt itself pressed and
  // released alone; otherwise WM_KEY*.
  UINT MessageFor(const KeyDescription& key, bool isPress) const;

 private:
  static constexpr std::size_t kKeys = 256;
  void SyncPair(WPARAM left, WPARAM right, bool isDown);

  std::bitset<kKeys> down_;
  std::bitset<kKeys> locked_;
  // Alt went down and no other key has since.
  bool isAltAlone_ = false;
};

}  // namespace os
