#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "X11Display.h"

namespace os {

// A key combination taken from every other client while the object lives:
// pressed anywhere, with any window focused, it runs `onPressed` and
// reaches no other client (a passive grab of the key on the root window,
// whatever the Caps and Num Lock states). A held key counts once.
//
// Keys are named as desktops write them: modifiers "Ctrl", "Shift", "Alt"
// and "Super" joined by "+" to one key as X names it ("E", "F12", "Home",
// "space"), compared without case: "Ctrl+Shift+E".
//
//   GlobalHotkey hotkey(display, "Ctrl+Shift+E", [this] { OnHotkey(); });
//   if (hotkey.GetState() == GlobalHotkey::State::kTaken) { ... }
//
// Loop thread only (the display's).
class GlobalHotkey {
 public:
  enum class State {
    kGrabbed,     // the combination is ours
    kOff,         // no keys were named
    kUnknownKey,  // the names name no key of this keyboard
    kTaken,       // another client holds the combination
  };

  GlobalHotkey(X11Display& display, std::string_view keys, std::function<void()> onPressed);
  ~GlobalHotkey();
  GlobalHotkey(const GlobalHotkey&) = delete;
  GlobalHotkey& operator=(const GlobalHotkey&) = delete;

  State GetState() const { return state_; }

  // A combination as X sees it: modifier mask and key symbol; nullopt when
  // a name is unknown or no key is named.
  struct Combination {
    unsigned int modifiers = 0;
    unsigned long keySymbol = 0;
    bool operator==(const Combination&) const = default;
  };
  static std::optional<Combination> Parse(std::string_view keys);

 private:
  // The modifier masks of the lock keys, which must not change the grab.
  unsigned int NumLockMask() const;
  bool Grab();
  void Ungrab();
  void OnRootEvent(const _XEvent& event);

  X11Display& display_;
  std::function<void()> onPressed_;
  State state_ = State::kOff;
  unsigned int modifiers_ = 0;
  unsigned int keyCode_ = 0;
  unsigned int lockMasks_[4] = {};
  int listener_ = 0;
  bool isDown_ = false;
};

}  // namespace os
