#pragma once

#include <X11/Xlib.h>

namespace tools {

// Asks for `window` without decorations (Motif hints) and in the EWMH
// fullscreen state, set before it maps, as Wine shows a game's popup window
// the size of the monitor.
void AskForFullscreen(::Display* display, ::Window window);

}  // namespace tools
