#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Geometry.h"
#include "WindowTypes.h"

namespace os {

// What the input method of one of our windows is composing, as its last
// WM_IME_COMPOSITION announced it (the lParam's GCS_* bits say which parts
// are current). On X11 this is the XIM input context's on-the-spot
// pre-edit (or the committed text for GCS_RESULTSTR).
struct ImeComposition {
  std::wstring text;                     // GCS_COMPSTR
  std::vector<std::uint8_t> attributes;  // GCS_COMPATTR: one ATTR_* per character of `text`
  std::vector<std::uint32_t> clauses;    // GCS_COMPCLAUSE: clause starts, then the text's length
  int cursor = 0;                        // GCS_CURSORPOS: the caret within `text`
  std::wstring result;                   // GCS_RESULTSTR: committed text
};

// The composition of `hwnd`'s input context; false when the window has none
// (no input method is running). UI thread.
bool ImmGetComposition(HWND hwnd, ImeComposition& composition);

// Places the input method's candidate window next to `caret` (client
// coordinates of `hwnd`), keeping clear of it. False without an input
// context. UI thread.
bool ImmSetCandidateWindow(HWND hwnd, const RECT& caret);

// Whether `hwnd` has the keyboard focus now. UI thread.
bool HasKeyboardFocus(HWND hwnd);

// The state of a key as the UI thread's last input left it: bit 15 set
// while it is down, bit 0 set while a lock key (VK_CAPITAL, VK_NUMLOCK,
// VK_SCROLL) is on. Takes VK_SHIFT / VK_CONTROL / VK_MENU and their left
// and right forms. UI thread.
std::int16_t GetKeyState(WPARAM virtualKey);

}  // namespace os
