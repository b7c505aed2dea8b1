#include "TrayerProcess.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "WaitFor.h"

namespace testing_support {

TrayerProcess::TrayerProcess() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) {
    return;
  }
  selection_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
  // A panel on the top edge, right-aligned, as wide as its icons ask, 24 high, opaque.
  // GTK's chatter would clutter the test output.
  trayer_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", "--transparent",
      "false", "--expand", "true"});
  if (trayer_->IsStarted() && WaitFor([this] { return SelectionOwner() != None; })) {
    manager_ = SelectionOwner();
  }
}

TrayerProcess::~TrayerProcess() {
  Stop();
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

void TrayerProcess::Stop() {
  if (!trayer_ || !trayer_->IsStarted()) {
    return;
  }
  trayer_->Stop();
  // The server notices the closed connection on its own time.
  WaitFor([this] { return SelectionOwner() != manager_; });
  manager_ = 0;
}

unsigned long TrayerProcess::SelectionOwner() const { return XGetSelectionOwner(display_, selection_); }

}  // namespace testing_support
