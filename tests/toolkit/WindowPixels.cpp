#include "WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11ErrorTrap.h"

namespace testing_support {

std::optional<std::uint32_t> ReadWindowPixel(os::HWND window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return std::nullopt;
  }
  std::optional<std::uint32_t> pixel;
  {
    os::X11ErrorTrap trap(display);
    if (XImage* image = XGetImage(display, static_cast<::Window>(window), x, y, 1, 1, AllPlanes, ZPixmap)) {
      pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
      XDestroyImage(image);
    }
    trap.HasFailed();
  }
  XCloseDisplay(display);
  return pixel;
}

}  // namespace testing_support
