#pragma once

#include "WindowTypes.h"

namespace os {

// What Windows reports for one physical key.
struct KeyDescription {
  WPARAM virtualKey = 0;  // the key messages' wParam; VK_SHIFT / VK_CONTROL / VK_MENU for either side; 0: none
  WPARAM sidedKey = 0;    // VK_LSHIFT .. VK_RMENU for the modifiers, else the same as `virtualKey`
  unsigned int scanCode = 0;  // PC set 1, without the 0xE0 prefix; 0 when unknown
  bool isExtended = false;    // the key sends the 0xE0 prefix on a PC keyboard
};

// Describes the key with X keycode `keycode`. `unshifted` is the keysym at
// level 0 of the first group, `typed` the keysym the event's modifiers
// select (that decides between the keypad's digits and its navigation keys,
// as Num Lock and Shift do on Windows; NoSymbol when unknown). Keys whose
// keysym has no virtual-key code (other layouts) get the code of the key at
// the same place on the US layout. Assumes evdev keycodes (X keycode − 8 is
// the Linux input code), which every current X server uses. Any thread.
KeyDescription DescribeKey(unsigned long unshifted, unsigned long typed, unsigned int keycode);

// The lParam of a key message and of the characters it types: repeat count
// 1, scan code, extended flag, context code (Alt held), previous state
// (down before the event: an auto-repeat or any release) and transition.
struct KeyTransition {
  bool isPress = true;
  bool wasDown = false;
  bool isAltDown = false;  // once the event is applied
};
LPARAM KeyMessageLParam(const KeyDescription& key, const KeyTransition& transition);

}  // namespace os
