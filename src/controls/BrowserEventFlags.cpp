#include "BrowserEventFlags.h"

#include "CefTypes.h"

namespace controls {

namespace {

bool IsNumberPadKey(os::WPARAM keyCode) {
  return keyCode == os::VK_CLEAR || (keyCode >= os::VK_NUMPAD0 && keyCode <= os::VK_ADD) ||
         (keyCode >= os::VK_SUBTRACT && keyCode <= os::VK_DIVIDE) || keyCode == os::VK_NUMLOCK;
}

// The left and right keys of a modifier pair.
struct KeyPair {
  os::WPARAM key;
  os::WPARAM left;
  os::WPARAM right;
};
constexpr KeyPair kKeyPairs[] = {
    {os::VK_SHIFT, os::VK_LSHIFT, os::VK_RSHIFT},
    {os::VK_CONTROL, os::VK_LCONTROL, os::VK_RCONTROL},
    {os::VK_MENU, os::VK_LMENU, os::VK_RMENU},
};

}  // namespace

std::uint32_t BrowserEventFlags::Locks(DesktopInput& desktop) {
  std::uint32_t flags = browser::EVENTFLAG_NONE;
  if (desktop.IsKeyToggled(os::VK_NUMLOCK)) {
    flags |= browser::EVENTFLAG_NUM_LOCK_ON;
  }
  if (desktop.IsKeyToggled(os::VK_CAPITAL)) {
    flags |= browser::EVENTFLAG_CAPS_LOCK_ON;
  }
  return flags;
}

std::uint32_t BrowserEventFlags::ForMouse(os::WPARAM keys, DesktopInput& desktop) {
  std::uint32_t flags = Locks(desktop);
  const struct {
    os::WPARAM bit;
    std::uint32_t flag;
  } keyBits[] = {
      {os::MK_SHIFT, browser::EVENTFLAG_SHIFT_DOWN},         {os::MK_CONTROL, browser::EVENTFLAG_CONTROL_DOWN},
      {os::MK_LBUTTON, browser::EVENTFLAG_LEFT_MOUSE_BUTTON}, {os::MK_MBUTTON, browser::EVENTFLAG_MIDDLE_MOUSE_BUTTON},
      {os::MK_RBUTTON, browser::EVENTFLAG_RIGHT_MOUSE_BUTTON},
  };
  for (const auto& keyBit : keyBits) {
    if ((keys & keyBit.bit) != 0) {
      flags |= keyBit.flag;
    }
  }
  if (desktop.IsKeyDown(os::VK_MENU)) {
    flags |= browser::EVENTFLAG_ALT_DOWN;
  }
  return flags;
}

std::uint32_t BrowserEventFlags::ForKey(os::WPARAM keyCode, os::LPARAM lParam, DesktopInput& desktop) {
  std::uint32_t flags = Locks(desktop);
  if (desktop.IsKeyDown(os::VK_SHIFT)) {
    flags |= browser::EVENTFLAG_SHIFT_DOWN;
  }
  if (desktop.IsKeyDown(os::VK_CONTROL)) {
    flags |= browser::EVENTFLAG_CONTROL_DOWN;
  }
  if (desktop.IsKeyDown(os::VK_MENU)) {
    flags |= browser::EVENTFLAG_ALT_DOWN;
  }
  return flags | KeyPosition(keyCode, lParam, desktop);
}

std::uint32_t BrowserEventFlags::KeyPosition(os::WPARAM keyCode, os::LPARAM lParam, DesktopInput& desktop) {
  const bool isExtended = (lParam & os::KF_EXTENDED_BIT) != 0;
  if (IsNumberPadKey(keyCode)) {
    return browser::EVENTFLAG_IS_KEY_PAD;
  }
  if (keyCode == os::VK_RETURN) {
    return isExtended ? browser::EVENTFLAG_IS_KEY_PAD : browser::EVENTFLAG_NONE;
  }
  // The arrows and the block above them share their codes with the number pad's.
  if ((keyCode >= os::VK_PRIOR && keyCode <= os::VK_DOWN) || keyCode == os::VK_INSERT || keyCode == os::VK_DELETE) {
    return isExtended ? browser::EVENTFLAG_NONE : browser::EVENTFLAG_IS_KEY_PAD;
  }
  for (const KeyPair& pair : kKeyPairs) {
    if (keyCode == pair.key) {
      if (desktop.IsKeyDown(pair.left)) {
        return browser::EVENTFLAG_IS_LEFT;
      }
      return desktop.IsKeyDown(pair.right) ? browser::EVENTFLAG_IS_RIGHT : browser::EVENTFLAG_NONE;
    }
  }
  if (keyCode == os::VK_LWIN) {
    return browser::EVENTFLAG_IS_LEFT;
  }
  return keyCode == os::VK_RWIN ? browser::EVENTFLAG_IS_RIGHT : browser::EVENTFLAG_NONE;
}

}  // namespace controls
