#pragma once

#include <functional>

#include "X11Display.h"

namespace os {

// Tells when a window that is not ours is raised over ours or mapped among
// the root window's children (a framed window's frame, under a window
// manager), so a window of ours that must stay at the top of X's stacking
// order can go back there: under XWayland the compositor draws our
// override-redirect bar on top, but X gives the pointer to whatever X
// stacks highest. Moves and restacks below our windows are not told, nor
// are our own windows'.
//
//   StackingWatch watch(display, [this] { BringWindowToTop(); });
//
// Loop thread only (the display's); the watch ends with the object.
class StackingWatch {
 public:
  StackingWatch(X11Display& display, std::function<void()> onRaised);
  ~StackingWatch();
  StackingWatch(const StackingWatch&) = delete;
  StackingWatch& operator=(const StackingWatch&) = delete;

 private:
  void OnRootEvent(const _XEvent& event);

  X11Display& display_;
  std::function<void()> onRaised_;
  int listener_;
};

}  // namespace os
