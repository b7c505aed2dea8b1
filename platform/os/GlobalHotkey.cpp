/*
 * Turns a text such as "Ctrl+Shift+E" into a modifier mask and key symbol, then into a key code of
 * the connected keyboard, and grabs that key on the root window. The constructor does all of this
 * in order and leaves the outcome in state_, which the destructor reads to know whether there is a
 * grab to release. Key events then arrive through the root listener, and isDown_ carries the key's
 * position from one event to the next so that one press makes one call.
 */
#include "GlobalHotkey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "X11ErrorTrap.h"

namespace os {

namespace {

struct ModifierName {
  std::string_view name;
  unsigned int mask;
};
// Names stand in lower case because Parse lowers each part before comparing; several names may
// share one mask.
constexpr ModifierName kModifierNames[] = {
    {"ctrl", ControlMask}, {"control", ControlMask}, {"shift", ShiftMask}, {"alt", Mod1Mask},
    {"super", Mod4Mask},   {"win", Mod4Mask},        {"meta", Mod4Mask},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// X names keys case-sensitively ("Home", "space", "F12"): the name as
// written, then in lower case, then with a capital first letter.
KeySym KeySymbolOf(std::string_view name) {
  // The name must not be empty, since front() is taken below; Parse turns empty parts away first.
  std::string lower = Lower(name);
  std::string capital = lower;
  capital.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(capital.front())));
  for (const std::string& candidate : {std::string(name), lower, capital}) {
    if (const KeySym symbol = XStringToKeysym(candidate.c_str()); symbol != NoSymbol) {
      return symbol;
    }
  }
  return NoSymbol;
}

}  // namespace

// Each part before a "+" must be a modifier and the last one the key: "Ctrl+Shift+E" gathers
// ControlMask | ShiftMask, then looks up "E". An empty part ends the parse, so "Ctrl+" and
// "Ctrl++" give nullopt.
std::optional<GlobalHotkey::Combination> GlobalHotkey::Parse(std::string_view keys) {
  Combination combination;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = keys.find('+', start);
    const std::string_view part = Trimmed(keys.substr(start, end == std::string_view::npos ? keys.npos : end - start));
    if (part.empty()) {
      return std::nullopt;
    }
    if (end == std::string_view::npos) {
      combination.keySymbol = KeySymbolOf(part);
      return combination.keySymbol != NoSymbol ? std::optional(combination) : std::nullopt;
    }
    const std::string lower = Lower(part);
    const auto* modifier = std::find_if(std::begin(kModifierNames), std::end(kModifierNames),
                                        [&](const ModifierName& known) { return known.name == lower; });
    if (modifier == std::end(kModifierNames)) {
      return std::nullopt;
    }
    combination.modifiers |= modifier->mask;
    start = end + 1;
  }
}

GlobalHotkey::GlobalHotkey(X11Display& display, std::string_view keys, std::function<void()> onPressed)
    : display_(display), onPressed_(std::move(onPressed)) {
  if (Trimmed(keys).empty()) {
    return;
  }
  const std::optional<Combination> combination = Parse(keys);
  // Key code 0 covers both a text that does not parse and a symbol that no key of this keyboard
  // produces.
  keyCode_ = combination ? XKeysymToKeycode(display.Connection(), combination->keySymbol) : 0;
  if (keyCode_ == 0) {
    state_ = State::kUnknownKey;
    return;
  }
  modifiers_ = combination->modifiers;
  const unsigned int numLock = NumLockMask();
  // A grab matches the exact modifier state, so each mix of Caps Lock and Num Lock needs its own.
  // Without a Num Lock modifier the masks merely repeat.
  const unsigned int masks[] = {0, LockMask, numLock, LockMask | numLock};
  std::copy(std::begin(masks), std::end(masks), std::begin(lockMasks_));
  listener_ = display.AddRootListener(KeyPressMask | KeyReleaseMask,
                                      [this](const _XEvent& event) { OnRootEvent(event); });
  state_ = Grab() ? State::kGrabbed : State::kTaken;
}

GlobalHotkey::~GlobalHotkey() {
  if (listener_ != 0) {
    display_.RemoveRootListener(listener_);
  }
  if (state_ == State::kGrabbed) {
    Ungrab();
  }
}

// The map holds eight rows of max_keypermod key codes, one row per modifier; Num Lock found in row
// 4 gives 1 << 4, which is Mod2Mask.
unsigned int GlobalHotkey::NumLockMask() const {
  _XDisplay* connection = display_.Connection();
  const KeyCode numLock = XKeysymToKeycode(connection, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(connection);
  unsigned int mask = 0;
  for (int modifier = 0; map != nullptr && numLock != 0 && modifier < 8; ++modifier) {
    for (int key = 0; key < map->max_keypermod; ++key) {
      if (map->modifiermap[modifier * map->max_keypermod + key] == numLock) {
        mask = 1U << modifier;
      }
    }
  }
  if (map != nullptr) {
    XFreeModifiermap(map);
  }
  return mask;
}

bool GlobalHotkey::Grab() {
  _XDisplay* connection = display_.Connection();
  X11ErrorTrap trap(connection);
  for (const unsigned int locks : lockMasks_) {
    XGrabKey(connection, static_cast<int>(keyCode_), modifiers_ | locks, display_.Root(), False, GrabModeAsync,
             GrabModeAsync);
  }
  // Another client's grab of the same keys fails ours (BadAccess).
  if (trap.HasFailed()) {
    // Some of the four grabs may have succeeded, so all are released rather than keeping the
    // combination for some lock states only.
    Ungrab();
    return false;
  }
  return true;
}

void GlobalHotkey::Ungrab() {
  _XDisplay* connection = display_.Connection();
  X11ErrorTrap trap(connection);
  for (const unsigned int locks : lockMasks_) {
    XUngrabKey(connection, static_cast<int>(keyCode_), modifiers_ | locks, display_.Root());
  }
  display_.Flush();
}

void GlobalHotkey::OnRootEvent(const _XEvent& event) {
  // Modifiers are not compared: Ctrl may be let go before the key, and that release must still
  // clear isDown_.
  if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.keycode != keyCode_) {
    return;
  }
  if (event.type == KeyRelease) {
    isDown_ = false;
    return;
  }
  // A held key repeats as presses alone.
  if (!std::exchange(isDown_, true)) {
    onPressed_();
  }
}

}  // namespace os
