#include "StackingWatch.h"

#include <X11/Xlib.h>

namespace os {

StackingWatch::StackingWatch(X11Display& display, std::function<void()> onRaised)
    : display_(display),
      onRaised_(std::move(onRaised)),
      listener_(display.AddRootListener(SubstructureNotifyMask,
                                        [this](const _XEvent& event) { OnRootEvent(event); })) {
  display.Flush();
}

StackingWatch::~StackingWatch() { display_.RemoveRootListener(listener_); }

void StackingWatch::OnRootEvent(const _XEvent& event) {
  // A window mapped goes on top of its siblings; one configured right above
  // a window of ours was raised over it (or moved there, which is as much
  // over it). Deeper in the stack, moves and restacks leave ours on top.
  const bool isOverOurs =
      (event.type == MapNotify && display_.Find(event.xmap.window) == nullptr) ||
      (event.type == ConfigureNotify && display_.Find(event.xconfigure.window) == nullptr &&
       display_.Find(event.xconfigure.above) != nullptr);
  if (isOverOurs) {
    onRaised_();
  }
}

}  // namespace os
