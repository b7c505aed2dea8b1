#include "CompositorWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

namespace os {

CompositorWatch::CompositorWatch(X11Display& display, std::function<void(bool isCompositing)> onChanged)
    : display_(display),
      selection_(display.AtomOf("_NET_WM_CM_S" + std::to_string(DefaultScreen(display.Connection())))),
      onChanged_(std::move(onChanged)) {
  _XDisplay* connection = display.Connection();
  int errorBase = 0;
  int major = 5;
  int minor = 0;
  if (XFixesQueryExtension(connection, &fixesEventBase_, &errorBase) != 0 &&
      XFixesQueryVersion(connection, &major, &minor) != 0) {
    // A window of its own: the root's events already have a handler (the tray's).
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    listener_ = XCreateWindow(connection, display.Root(), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                              CWOverrideRedirect, &attributes);
    XFixesSelectSelectionInput(connection, listener_, selection_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    display.SetForeignHandler(listener_, [this](const _XEvent& event) { OnEvent(event); });
  }
  // Read after the selection is watched, so no change falls between the two.
  isCompositing_ = IsOwned();
  display.Flush();
}

CompositorWatch::~CompositorWatch() {
  if (listener_ != 0) {
    display_.ClearForeignHandler(listener_);
    XDestroyWindow(display_.Connection(), listener_);
    display_.Flush();
  }
}

bool CompositorWatch::IsOwned() const { return XGetSelectionOwner(display_.Connection(), selection_) != None; }

void CompositorWatch::OnEvent(const _XEvent& event) {
  if (event.type != fixesEventBase_ + XFixesSelectionNotify) {
    return;
  }
  const bool isCompositing = IsOwned();
  if (isCompositing != isCompositing_) {
    isCompositing_ = isCompositing;
    onChanged_(isCompositing_);
  }
}

}  // namespace os
