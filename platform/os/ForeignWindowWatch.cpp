#include "ForeignWindowWatch.h"

#include <X11/Xlib.h>

#include "X11ErrorTrap.h"

namespace os {

namespace {

// A window manager that moves a framed window tells it its new place on the
// root in a notice of its own (the window's place in its frame is unchanged,
// so the server sends none); a notice from the server gives the place in
// the parent.
std::optional<RECT> AnnouncedClientArea(const XEvent& event) {
  if (event.type != ConfigureNotify || event.xconfigure.send_event == False) {
    return std::nullopt;
  }
  const XConfigureEvent& place = event.xconfigure;
  const int left = place.x + place.border_width;
  const int top = place.y + place.border_width;
  return RECT{left, top, left + place.width, top + place.height};
}

}  // namespace

ForeignWindowWatch::ForeignWindowWatch(X11Display& display, HWND window, ChangeHandler onChanged)
    : display_(display), window_(window), onChanged_(std::move(onChanged)) {
  {
    // The window may be gone already; then there is nothing to watch.
    X11ErrorTrap trap(display.Connection());
    XSelectInput(display.Connection(), window, StructureNotifyMask);
  }
  display.SetForeignHandler(window, [this](const XEvent& event) { OnWindowEvent(event); });
  display.Flush();
}

ForeignWindowWatch::~ForeignWindowWatch() {
  display_.ClearForeignHandler(window_);
  X11ErrorTrap trap(display_.Connection());
  XSelectInput(display_.Connection(), window_, NoEventMask);
  display_.Flush();
}

void ForeignWindowWatch::OnWindowEvent(const XEvent& event) {
  if (event.type == ConfigureNotify || event.type == DestroyNotify || event.type == UnmapNotify ||
      event.type == MapNotify) {
    onChanged_(AnnouncedClientArea(event));
  }
}

}  // namespace os
