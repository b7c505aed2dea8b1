#pragma once

#include <cstdint>

#include "Geometry.h"
#include "WindowTypes.h"

namespace toolkit {

struct EventArgs;
class SWindow;

// What a window tree asks of the host window it lives in. Loop thread only.
class IWindowHost {
 public:
  virtual ~IWindowHost() = default;

  // `rect` in host coordinates needs painting on the next turn.
  virtual void InvalidateRect(const os::RECT& rect) = 0;
  // Sizes changed somewhere: lay the tree out again before the next paint.
  virtual void RequestRelayout() = 0;
  // An event no subscriber of its sender handled; the host's event map.
  virtual void HandleEvent(EventArgs& event) = 0;
  // `window` is being destroyed: forget any pointer to it.
  virtual void ForgetWindow(const SWindow& window) = 0;
  // `window` wants every pointer event until it releases the capture.
  virtual void SetCapture(SWindow* window) = 0;
  virtual void ReleaseCapture(const SWindow& window) = 0;
  // Calls `window`'s OnTimer every `milliseconds` until killed or the window
  // is destroyed; returns the timer's id.
  virtual std::uintptr_t SetWindowTimer(SWindow& window, unsigned int milliseconds) = 0;
  virtual void KillWindowTimer(std::uintptr_t id) = 0;
  // The host's own window handle (0 when it has none).
  virtual os::HWND Handle() const = 0;
};

}  // namespace toolkit
