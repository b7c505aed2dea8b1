#pragma once

struct _XDisplay;

namespace os {

// Asks the window manager to give `window` (any client's) the focus, as a
// pager or taskbar asks (EWMH's _NET_ACTIVE_WINDOW with source indication
// 2), which managers honour over a focused full-screen window and against
// their focus-stealing rules, and raises it. Any thread, on a connection
// that thread uses; not flushed.
void RequestActivation(_XDisplay* connection, unsigned long window);

}  // namespace os
