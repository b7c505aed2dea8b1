#include "X11Activation.h"

#include <X11/Xlib.h>

namespace os {

namespace {
// _NET_ACTIVE_WINDOW's source indication: a pager or taskbar, which
// managers obey; an application's own request (1) they may refuse.
constexpr long kActivationSourcePager = 2;
}  // namespace

void RequestActivation(_XDisplay* connection, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kActivationSourcePager;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection, DefaultRootWindow(connection), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XRaiseWindow(connection, window);
}

}  // namespace os
