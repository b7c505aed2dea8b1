#pragma once

#include <cstdint>
#include <memory>

#include "IShellTrayListener.h"
#include "WindowTypes.h"

namespace controls {

// The hidden message window that receives the tray icon's notices and the
// animation timer, and passes them to its listener. The icon docks again by
// itself when a new tray appears (os::TrayIcon watches for that), so no
// "TaskbarCreated" message ever reaches this window.
//
// Loop thread only; the owner keeps the listener alive while the window
// lives. Destroying the object destroys the window; messages still queued
// for it are dropped.
class SShellTrayMsgWnd {
 public:
  // The message the icon's notices arrive as.
  static constexpr os::UINT kCallbackMessage = 2135;
  // The timer whose ticks advance the animation.
  static constexpr std::uintptr_t kAnimationTimer = 8;

  // nullptr when the calling thread has no message loop.
  static std::unique_ptr<SShellTrayMsgWnd> Create(IShellTrayListener& listener);
  ~SShellTrayMsgWnd();
  SShellTrayMsgWnd(const SShellTrayMsgWnd&) = delete;
  SShellTrayMsgWnd& operator=(const SShellTrayMsgWnd&) = delete;

  os::HWND Handle() const { return hwnd_; }

 private:
  explicit SShellTrayMsgWnd(IShellTrayListener& listener) : listener_(listener) {}
  os::LRESULT OnMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);

  IShellTrayListener& listener_;
  os::HWND hwnd_ = 0;
};

}  // namespace controls
