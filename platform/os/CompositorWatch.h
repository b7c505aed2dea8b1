#pragma once

#include <functional>

#include "X11Display.h"

namespace os {

// Whether a compositing manager runs on the display's screen (some client
// owns _NET_WM_CM_S<screen>), kept current from XFixes' notices of that
// selection's owner, so the program can switch as compositors come and go
// (desktops that suspend compositing for full-screen games do so).
//
//   CompositorWatch watch(display, [](bool isCompositing) { ... });
//   if (!watch.IsCompositing()) { ... }
//
// Loop thread only (the display's). Without XFixes the state read at
// construction stays. The watch ends with the object.
class CompositorWatch {
 public:
  // `onChanged` runs on each change, after IsCompositing has changed.
  CompositorWatch(X11Display& display, std::function<void(bool isCompositing)> onChanged);
  ~CompositorWatch();
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  bool IsCompositing() const { return isCompositing_; }

 private:
  bool IsOwned() const;
  void OnEvent(const _XEvent& event);

  X11Display& display_;
  XAtom selection_;
  std::function<void(bool)> onChanged_;
  XWindowId listener_ = 0;  // receives the selection notices; 0 without XFixes
  int fixesEventBase_ = 0;
  bool isCompositing_ = false;
};

}  // namespace os
