#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "X11Display.h"

namespace os {

// The resolution the desktop asks text and pictures to be drawn at: Xft.dpi
// among the resources on the root window (RESOURCE_MANAGER, as xrdb, GNOME
// and KDE set it; 96 is 100 %), kept current from the root's property
// notices, so a change of the screen's scale reaches a running program.
//
//   XftDpiWatch watch(display, [](double dpi) { ... });
//   const double scale = watch.Dpi() / XftDpiWatch::kDefaultDpi;
//
// Loop thread only (the display's). The watch ends with the object.
class XftDpiWatch {
 public:
  static constexpr double kDefaultDpi = 96.0;
  // Values outside this range are taken for a mistake and read as unset.
  static constexpr double kMinDpi = 24.0;
  static constexpr double kMaxDpi = 960.0;

  // `onChanged` runs on each change, after Dpi has changed.
  XftDpiWatch(X11Display& display, std::function<void(double dpi)> onChanged);
  ~XftDpiWatch();
  XftDpiWatch(const XftDpiWatch&) = delete;
  XftDpiWatch& operator=(const XftDpiWatch&) = delete;

  // kDefaultDpi while the resources name none (or a refused one).
  double Dpi() const { return dpi_; }

  // The Xft.dpi value of a resource text ("Xft.dpi:\t192\n..."; the last
  // one counts); nullopt when there is none, or it is not a number within
  // kMinDpi-kMaxDpi.
  static std::optional<double> ParseDpi(std::string_view resources);

 private:
  double ReadDpi() const;
  void OnRootEvent(const _XEvent& event);

  X11Display& display_;
  XAtom resourceManager_;
  std::function<void(double)> onChanged_;
  int listener_;
  double dpi_;
};

}  // namespace os
