#include "X11ErrorTrap.h"

#include <X11/Xlib.h>

#include <mutex>

namespace os {

namespace {
thread_local X11ErrorTrap* innermostTrap = nullptr;
}  // namespace

struct X11ErrorTrap::Handler {
  static int Record(::Display* display, XErrorEvent*) {
    for (X11ErrorTrap* trap = innermostTrap; trap != nullptr; trap = trap->outer_) {
      if (trap->display_ == display) {
        trap->hasFailed_ = true;
        break;
      }
    }
    return 0;
  }
};

X11ErrorTrap::X11ErrorTrap(::Display* display) : display_(display), outer_(innermostTrap) {
  static std::once_flag installed;
  std::call_once(installed, [] { XSetErrorHandler(&Handler::Record); });
  innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() { innermostTrap = outer_; }

bool X11ErrorTrap::HasFailed() {
  XSync(display_, False);
  return hasFailed_;
}

}  // namespace os
