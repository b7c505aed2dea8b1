#include "ForeignWindowWatch.h"

#include <X11/Xlib.h>

#include "X11ErrorTrap.h"
#include "X11WindowTree.h"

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

ForeignWindowWatch::ForeignWindowWatch(X11Display& display, HWND window, ChangeHandler onChanged,
                                       std::function<void()> onRestacked)
    : display_(display), window_(window), onChanged_(std::move(onChanged)), onRestacked_(std::move(onRestacked)) {
  {
    // The window may be gone already; then there is nothing to watch.
    X11ErrorTrap trap(display.Connection());
    XSelectInput(display.Connection(), window, StructureNotifyMask);
  }
  display.SetForeignHandler(window, [this](const XEvent& event) { OnWindowEvent(event); });
  if (onRestacked_) {
    WatchTopLevel();
  }
  display.Flush();
}

ForeignWindowWatch::~ForeignWindowWatch() {
  StopWatchingFrame();
  display_.ClearForeignHandler(window_);
  X11ErrorTrap trap(display_.Connection());
  XSelectInput(display_.Connection(), window_, NoEventMask);
  display_.Flush();
}

void ForeignWindowWatch::OnWindowEvent(const XEvent& event) {
  if (event.type == ReparentNotify && onRestacked_) {
    WatchTopLevel();
    return;
  }
  if (event.type == ConfigureNotify || event.type == DestroyNotify || event.type == UnmapNotify ||
      event.type == MapNotify) {
    // Without a frame the window's own notices tell its stacking too.
    if (frame_ == 0 && onRestacked_) {
      OnTopLevelEvent(event);
    }
    onChanged_(AnnouncedClientArea(event));
  }
}

void ForeignWindowWatch::WatchTopLevel() {
  const XWindowId topLevel = TopLevelOf(display_.Connection(), window_);
  const XWindowId frame = topLevel != window_ ? topLevel : 0;
  if (frame == frame_) {
    return;
  }
  StopWatchingFrame();
  frame_ = frame;
  topLevelAbove_ = 0;
  if (frame_ != 0) {
    X11ErrorTrap trap(display_.Connection());
    XSelectInput(display_.Connection(), frame_, StructureNotifyMask);
    display_.SetForeignHandler(frame_, [this](const XEvent& event) { OnTopLevelEvent(event); });
  }
}

void ForeignWindowWatch::StopWatchingFrame() {
  if (frame_ == 0) {
    return;
  }
  display_.ClearForeignHandler(frame_);
  // Another client's selection on the frame is its own; ours alone goes.
  X11ErrorTrap trap(display_.Connection());
  XSelectInput(display_.Connection(), frame_, NoEventMask);
  frame_ = 0;
}

void ForeignWindowWatch::OnTopLevelEvent(const XEvent& event) {
  // Moves and resizes keep the sibling below; only a change of it, or a
  // map, is a restacking.
  const bool isRestacked = (event.type == ConfigureNotify && event.xconfigure.above != topLevelAbove_) ||
                           event.type == MapNotify;
  if (event.type == ConfigureNotify) {
    topLevelAbove_ = event.xconfigure.above;
  }
  if (isRestacked) {
    onRestacked_();
  }
}

}  // namespace os
