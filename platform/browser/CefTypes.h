#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WindowTypes.h"

// Value types of the browser runtime: texts, geometry, input events, the
// settings records and the enumerations the program's handlers see.
// Texts are UTF-8 throughout.
namespace browser {

// Runtime objects are shared between the program and the runtime; the last
// holder frees them.
template <typename T>
using CefRefPtr = std::shared_ptr<T>;
using CefString = std::string;

struct CefRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const CefRect&) const = default;
};
using RectList = std::vector<CefRect>;

struct CefRange {
  int from = 0;
  int to = 0;
  bool operator==(const CefRange&) const = default;
};
inline constexpr CefRange kInvalidRange{-1, -1};

struct CefScreenInfo {
  float device_scale_factor = 1.0f;
  int depth = 32;
  CefRect rect;
  CefRect available_rect;
};

enum cef_paint_element_type_t { PET_VIEW, PET_POPUP };

enum cef_event_flags_t : std::uint32_t {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
};

enum cef_mouse_button_type_t { MBT_LEFT, MBT_MIDDLE, MBT_RIGHT };

// A pointer position in the view's logical pixels, with event flags.
struct CefMouseEvent {
  int x = 0;
  int y = 0;
  std::uint32_t modifiers = EVENTFLAG_NONE;
};

enum cef_key_event_type_t { KEYEVENT_RAWKEYDOWN, KEYEVENT_KEYDOWN, KEYEVENT_KEYUP, KEYEVENT_CHAR };

// A key as the program's window messages carry it: the Windows key code and
// the message's lParam (scan code, extended bit); for KEYEVENT_CHAR the
// key code is the UTF-16 character.
struct CefKeyEvent {
  cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
  std::uint32_t modifiers = EVENTFLAG_NONE;
  int windows_key_code = 0;
  int native_key_code = 0;
  bool is_system_key = false;
  char16_t character = 0;
  char16_t unmodified_character = 0;
};

struct CefCompositionUnderline {
  CefRange range;
  std::uint32_t color = 0;             // ARGB
  std::uint32_t background_color = 0;  // ARGB
  bool thick = false;
};

// The pointer shape a page asks for.
enum cef_cursor_type_t { CT_POINTER, CT_CROSS, CT_HAND, CT_IBEAM, CT_WAIT, CT_HELP, CT_MOVE, CT_NOTALLOWED, CT_GRAB };

// How a navigation started (the low byte of CEF's transition type).
enum cef_transition_type_t : std::uint32_t {
  TT_LINK = 0,
  TT_EXPLICIT = 1,
  TT_AUTO_SUBFRAME = 3,
  TT_MANUAL_SUBFRAME = 4,
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
};

enum cef_window_open_disposition_t {
  WOD_UNKNOWN,
  WOD_CURRENT_TAB,
  WOD_SINGLETON_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
};

enum cef_return_value_t { RV_CANCEL, RV_CONTINUE, RV_CONTINUE_ASYNC };

enum cef_termination_status_t {
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
};

enum cef_process_id_t { PID_BROWSER, PID_RENDERER };

// Network error codes (Chromium's net errors, negative; 0 is none).
using cef_errorcode_t = int;

// Certificate status bits of a failed secure load.
using cef_cert_status_t = std::uint32_t;

// What the program asks of the runtime for the whole process.
struct CefSettings {
  bool no_sandbox = false;
  bool multi_threaded_message_loop = false;
  bool windowless_rendering_enabled = false;
  CefString cache_path;  // the engine's profile folder
  CefString log_file;    // the runtime's own log
  // The engine binary; empty looks for the installed headless Chromium.
  CefString browser_subprocess_path;
  // Seconds after the last page was hidden or blanked before the engine
  // process is ended (it starts again on the next load).
  int engine_idle_seconds = 180;
  // Our addition: a PEM file of further authorities the engine trusts for
  // HTTPS pages (as the program's own transfers do); empty trusts the
  // system's alone.
  CefString trusted_authorities_file;
};

struct CefMainArgs {
  int argc = 0;
  const char* const* argv = nullptr;
};

// How a browser is shown: always windowless here, painting for `parent_window`.
struct CefWindowInfo {
  os::HWND parent_window = 0;
  bool windowless_rendering_enabled = false;
  CefString window_name;
  std::uint32_t style = 0;
  void SetAsWindowless(os::HWND parent) {
    parent_window = parent;
    windowless_rendering_enabled = true;
  }
};

// Per-browser settings; the runtime's defaults are all there is.
struct CefBrowserSettings {};

}  // namespace browser
