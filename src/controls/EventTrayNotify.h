#pragma once

#include <string_view>

#include "EventArgs.h"
#include "WindowTypes.h"

namespace controls {

constexpr int kEventTrayNotify = 10000699;

// Raised by the tray icon control for every notice of its icon: the
// callback message number, the icon id in wParam and the mouse message
// (WM_LBUTTONDOWN ...) in lParam.
struct EventTrayNotify : toolkit::EventArgs {
  static constexpr std::string_view kName = "on_EventTrayNotify";

  EventTrayNotify(toolkit::SWindow* source, os::UINT callbackMessage, os::WPARAM wParamValue, os::LPARAM lParamValue)
      : EventArgs(source, kEventTrayNotify, kName),
        message(callbackMessage),
        wParam(wParamValue),
        lParam(lParamValue) {}

  os::UINT message;
  os::WPARAM wParam;
  os::LPARAM lParam;
};

}  // namespace controls
