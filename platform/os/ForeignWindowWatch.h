#pragma once

#include <functional>

#include "WindowTypes.h"
#include "X11Display.h"

namespace os {

// Tells the UI thread whenever a window that is not ours (the game's) moves,
// changes size or goes away, from the X server's notices on the UI thread's
// connection. The window manager reports moves of a framed window to the
// window itself, so the client window is the one to watch.
//
//   ForeignWindowWatch watch(*display, gameWindow, [this] { FollowGameWindow(); });
//
// Loop thread only; the watch ends with the object.
class ForeignWindowWatch {
 public:
  ForeignWindowWatch(X11Display& display, HWND window, std::function<void()> onChanged);
  ~ForeignWindowWatch();
  ForeignWindowWatch(const ForeignWindowWatch&) = delete;
  ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

  HWND Window() const { return window_; }

 private:
  X11Display& display_;
  HWND window_;
};

}  // namespace os
