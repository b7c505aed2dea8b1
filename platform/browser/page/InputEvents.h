#pragma once

#include <json/value.h>

#include <string>

#include "CefTypes.h"

namespace browser::page {

// The parameters of the engine's Input commands for the program's input
// events. Pure functions; any thread.
class InputEvents {
 public:
  // The engine's modifier bits (Alt 1, Ctrl 2, Meta 4, Shift 8).
  static int Modifiers(std::uint32_t eventFlags);
  // Input.dispatchMouseEvent parameters (logical pixels).
  static Json::Value MouseButton(const CefMouseEvent& event, cef_mouse_button_type_t button, bool mouseUp,
                                 int clickCount);
  static Json::Value MouseMove(const CefMouseEvent& event, bool mouseLeave);
  // CEF's wheel deltas grow upwards and leftwards; the engine's downwards and rightwards.
  static Json::Value MouseWheel(const CefMouseEvent& event, int deltaX, int deltaY);
  // Input.dispatchKeyEvent parameters: key and code for the usual keys,
  // text for characters, the keypad and left/right location.
  static Json::Value Key(const CefKeyEvent& event);
};

}  // namespace browser::page
