#pragma once

#include <string_view>

namespace toolkit {

class SWindow;

// Ids of the toolkit's own events; the program's start at 10000000.
constexpr int kEventCommand = 10000;
constexpr int kEventSliderPosition = 17000;

// One event raised by a window. Handlers set `handled` to stop the event
// before it reaches the host window's event map.
struct EventArgs {
  EventArgs(SWindow* source, int eventId, std::string_view eventName)
      : sender(source), id(eventId), name(eventName) {}
  virtual ~EventArgs() = default;

  SWindow* sender;
  int id;
  std::string_view name;
  bool handled = false;
};

// A click: the left button went down and up over an enabled window.
struct EventCmd : EventArgs {
  explicit EventCmd(SWindow* source) : EventArgs(source, kEventCommand, "on_command") {}
};

// A slider's thumb moved to `position`.
struct EventSliderPos : EventArgs {
  EventSliderPos(SWindow* source, int newPosition)
      : EventArgs(source, kEventSliderPosition, "on_slider_pos"), position(newPosition) {}
  int position;
};

}  // namespace toolkit
