#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace testing_support {

// A Notify call as a client put it on the bus.
struct SentNotification {
  std::string appName;
  std::string iconName;
  std::string summary;
  std::string body;
  std::map<std::string, std::string> textHints;  // hints whose values are texts
  std::int32_t expiryMs = 0;
};

// A notification as dunst kept it in its history.
struct KeptNotification {
  std::string appName;
  std::string summary;
  std::string body;
  std::int64_t timeoutMs = 0;
};

// The `dunst` notification server on $DISPLAY and the session bus of
// $DBUS_SESSION_BUS_ADDRESS, for the life of the object, with a
// `dbus-monitor` beside it that records every Notify call on that bus. The
// constructor returns once dunst answers `dunstctl` and the monitor
// watches; IsRunning() is false when either did not get that far.
class DunstProcess {
 public:
  DunstProcess();
  ~DunstProcess() = default;
  DunstProcess(const DunstProcess&) = delete;
  DunstProcess& operator=(const DunstProcess&) = delete;

  bool IsRunning() const { return isRunning_; }

  // Every Notify call the monitor has written whole so far, oldest first.
  std::vector<SentNotification> Sent() const;
  // Closes the notifications on show and returns dunst's history, oldest
  // first (`dunstctl history`).
  std::vector<KeptNotification> Kept() const;

 private:
  TempDir folder_;
  std::unique_ptr<ChildProcess> dunst_;
  std::unique_ptr<ChildProcess> monitor_;
  bool isRunning_ = false;
};

}  // namespace testing_support
