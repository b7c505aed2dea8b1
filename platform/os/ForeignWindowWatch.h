#pragma once

#include <functional>
#include <optional>

#include "WindowTypes.h"
#include "X11Display.h"

namespace os {

// Tells the UI thread whenever a window that is not ours (the game's) moves,
// changes size or goes away, from the X server's notices on the UI thread's
// connection. The window manager reports moves of a framed window to the
// window itself, so the client window is the one to watch.
//
// `onChanged` gets the window's client area in root coordinates when the
// window manager announced it (the notice it sends a window it moved),
// nullopt when the place has to be read.
//
//   ForeignWindowWatch watch(*display, gameWindow,
//                            [this](const std::optional<RECT>& area) { OnGameWindowChanged(area); });
//
// Loop thread only; the watch ends with the object.
class ForeignWindowWatch {
 public:
  using ChangeHandler = std::function<void(const std::optional<RECT>& announcedClientArea)>;
  ForeignWindowWatch(X11Display& display, HWND window, ChangeHandler onChanged);
  ~ForeignWindowWatch();
  ForeignWindowWatch(const ForeignWindowWatch&) = delete;
  ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

  HWND Window() const { return window_; }

 private:
  void OnWindowEvent(const _XEvent& event);

  X11Display& display_;
  HWND window_;
  ChangeHandler onChanged_;
};

}  // namespace os
