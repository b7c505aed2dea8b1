#pragma once

#include <functional>
#include <optional>

#include "WindowTypes.h"
#include "X11Display.h"

namespace os {

// Tells the UI thread whenever a window that is not ours (the game's) moves,
// changes size or goes away, from the X server's notices on the UI thread's
// connection. The window manager reports moves of a framed window to the
// window itself, so the client window is the one to watch. Its stacking is
// the frame's, so that is watched too when `onRestacked` is given: it runs
// when the window's top-level window (its frame, or itself when it has
// none) is mapped or changes place among its siblings, as when the window
// manager raises it.
//
// `onChanged` gets the window's client area in root coordinates when the
// window manager announced it (the notice it sends a window it moved),
// nullopt when the place has to be read.
//
//   ForeignWindowWatch watch(*display, gameWindow,
//                            [this](const std::optional<RECT>& area) { OnGameWindowChanged(area); },
//                            [this] { BringWindowToTop(); });
//
// Loop thread only; the watch ends with the object.
class ForeignWindowWatch {
 public:
  using ChangeHandler = std::function<void(const std::optional<RECT>& announcedClientArea)>;
  ForeignWindowWatch(X11Display& display, HWND window, ChangeHandler onChanged,
                     std::function<void()> onRestacked = {});
  ~ForeignWindowWatch();
  ForeignWindowWatch(const ForeignWindowWatch&) = delete;
  ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

  HWND Window() const { return window_; }

 private:
  void OnWindowEvent(const _XEvent& event);
  // Watches the window's current top-level window (after a reparenting,
  // say), and stops watching the previous one.
  void WatchTopLevel();
  void StopWatchingFrame();
  void OnTopLevelEvent(const _XEvent& event);

  X11Display& display_;
  HWND window_;
  ChangeHandler onChanged_;
  std::function<void()> onRestacked_;
  XWindowId frame_ = 0;             // the frame watched, 0 when none is
  XWindowId topLevelAbove_ = 0;     // the sibling the top-level window was last known above
};

}  // namespace os
