#include "KeyboardState.h"

namespace os {

namespace {

constexpr std::int16_t kDownBit = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kLockedBit = 0x0001;
constexpr WPARAM VK_F10 = VK_F1 + 9;

}  // namespace

void KeyboardState::SyncModifiers(bool isShiftDown, bool isControlDown, bool isAltDown) {
  SyncPair(VK_LSHIFT, VK_RSHIFT, isShiftDown);
  SyncPair(VK_LCONTROL, VK_RCONTROL, isControlDown);
  SyncPair(VK_LMENU, VK_RMENU, isAltDown);
}

void KeyboardState::SyncPair(WPARAM left, WPARAM right, bool isDown) {
  if (!isDown) {
    down_[left] = false;
    down_[right] = false;
  } else if (!down_[left] && !down_[right]) {
    down_[left] = true;
  }
}

void KeyboardState::SetLocks(bool isCapsLockOn, bool isNumLockOn, bool isScrollLockOn) {
  locked_[VK_CAPITAL] = isCapsLockOn;
  locked_[VK_NUMLOCK] = isNumLockOn;
  locked_[VK_SCROLL] = isScrollLockOn;
}

bool KeyboardState::Apply(const KeyDescription& key, bool isPress) {
  if (key.sidedKey == 0 || key.sidedKey >= kKeys) {
    return false;
  }
  const bool wasDown = down_[key.sidedKey];
  down_[key.sidedKey] = isPress;
  if (isPress && !wasDown) {
    isAltAlone_ = key.virtualKey == VK_MENU;
  }
  return wasDown;
}

bool KeyboardState::IsDown(WPARAM virtualKey) const {
  switch (virtualKey) {
    case VK_SHIFT:
      return down_[VK_LSHIFT] || down_[VK_RSHIFT];
    case VK_CONTROL:
      return down_[VK_LCONTROL] || down_[VK_RCONTROL];
    case VK_MENU:
      return down_[VK_LMENU] || down_[VK_RMENU];
    default:
      return virtualKey < kKeys && down_[virtualKey];
  }
}

std::int16_t KeyboardState::State(WPARAM virtualKey) const {
  std::int16_t state = IsDown(virtualKey) ? kDownBit : 0;
  if (virtualKey < kKeys && locked_[virtualKey]) {
    state = static_cast<std::int16_t>(state | kLockedBit);
  }
  return state;
}

UINT KeyboardState::MessageFor(const KeyDescription& key, bool isPress) const {
  const bool isControlDown = IsDown(VK_CONTROL);
  bool isSystem = false;
  if (key.virtualKey == VK_MENU && !isPress) {
    isSystem = isAltAlone_;
  } else {
    isSystem = IsDown(VK_MENU) || key.virtualKey == VK_F10;
  }
  isSystem = isSystem && !isControlDown;
  if (isPress) {
    return isSystem ? WM_SYSKEYDOWN : WM_KEYDOWN;
  }
  return isSystem ? WM_SYSKEYUP : WM_KEYUP;
}

}  // namespace os
