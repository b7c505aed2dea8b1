#include "ForeignWindowWatch.h"

#include <X11/Xlib.h>

#include "X11ErrorTrap.h"

namespace os {

ForeignWindowWatch::ForeignWindowWatch(X11Display& display, HWND window, std::function<void()> onChanged)
    : display_(display), window_(window) {
  {
    // The window may be gone already; then there is nothing to watch.
    X11ErrorTrap trap(display.Connection());
    XSelectInput(display.Connection(), window, StructureNotifyMask);
  }
  display.SetForeignHandler(window, [onChanged = std::move(onChanged)](const XEvent& event) {
    if (event.type == ConfigureNotify || event.type == DestroyNotify || event.type == UnmapNotify ||
        event.type == MapNotify) {
      onChanged();
    }
  });
  display.Flush();
}

ForeignWindowWatch::~ForeignWindowWatch() {
  display_.ClearForeignHandler(window_);
  X11ErrorTrap trap(display_.Connection());
  XSelectInput(display_.Connection(), window_, NoEventMask);
  display_.Flush();
}

}  // namespace os
