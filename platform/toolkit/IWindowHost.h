#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "PointerCursor.h"
#include "Geometry.h"
#include "HostRenderTarget.h"
#include "ScreenScale.h"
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
  // The window holding the capture, or nullptr.
  virtual SWindow* GetCapture() const = 0;
  // The keyboard focus: key, character and input-method messages go to this
  // window. Moving it tells the old window (OnKillFocus), then the new one
  // (OnSetFocus); nullptr takes it from every window.
  virtual void SetFocus(SWindow* window) = 0;
  virtual SWindow* GetFocus() const = 0;
  // Calls `window`'s OnTimer every `milliseconds` until killed or the window
  // is destroyed; returns the timer's id.
  virtual std::uintptr_t SetWindowTimer(SWindow& window, unsigned int milliseconds) = 0;
  virtual void KillWindowTimer(std::uintptr_t id) = 0;
  // The host's own window handle (0 when it has none).
  virtual os::HWND Handle() const = 0;
  // The host window's client area in root coordinates; empty without a window.
  virtual os::RECT GetWindowRect() const = 0;
  // The scale the host draws its tree at (layout pixels to screen pixels).
  virtual ScreenScale GetScale() const = 0;
  // Whether the host window is shown (as its last WM_SHOWWINDOW said).
  virtual bool IsShown() const = 0;
  // The pointer shape over the host window.
  virtual void SetCursor(PointerCursor shape) = 0;
  // Drawing outside the paint cycle (`rect` and the context in layout
  // pixels); nullptr when the host has no window or `rect` lies outside it.
  virtual std::unique_ptr<HostRenderTarget> GetRenderTarget(const os::RECT& rect) = 0;
  // Copies the host's picture under `rect` (as painted so far, host
  // coordinates) into `target` at the same coordinates of its user space,
  // replacing what is there; a target whose transform scales as the host's
  // gets the picture's own pixels. False without a picture.
  virtual bool CopyCanvas(const os::RECT& rect, cairo_t* target) const = 0;
};

}  // namespace toolkit
