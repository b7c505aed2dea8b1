#pragma once

#include <memory>

#include "ChildProcess.h"

struct _XDisplay;

namespace testing_support {

// A `trayer` panel on $DISPLAY, screen 0, for the life of the object: the
// constructor returns once it owns the tray selection (_NET_SYSTEM_TRAY_S0),
// the destructor ends it. IsRunning() is false when it did not get that far.
class TrayerProcess {
 public:
  TrayerProcess();
  ~TrayerProcess();
  TrayerProcess(const TrayerProcess&) = delete;
  TrayerProcess& operator=(const TrayerProcess&) = delete;

  bool IsRunning() const { return manager_ != 0; }
  // The window owning the selection; 0 when not running.
  unsigned long ManagerWindow() const { return manager_; }
  // Ends trayer and waits until the server has dropped its selection.
  void Stop();

 private:
  unsigned long SelectionOwner() const;

  _XDisplay* display_;
  unsigned long selection_ = 0;
  std::unique_ptr<ChildProcess> trayer_;
  unsigned long manager_ = 0;
};

}  // namespace testing_support
