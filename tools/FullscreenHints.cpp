/*
 * Writes two properties straight onto the window, which a window manager reads when the window
 * maps.
 */
#include "FullscreenHints.h"

#include <X11/Xatom.h>

namespace tools {

void AskForFullscreen(::Display* display, ::Window window) {
  constexpr long kDecorationsFlag = 1L << 1;
  // The flag marks the third field as the one that counts, and its 0 means no decorations. Xlib
  // takes format 32 data as longs, even where those have 64 bits.
  const long motifHints[5] = {kDecorationsFlag, 0, 0, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motifHints), 5);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullscreen), 1);
}

}  // namespace tools
