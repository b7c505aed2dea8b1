#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace testing_support {

// A private session bus (dbus-daemon) for the life of the object. Its
// configuration starts no service on demand, so only what a test runs
// answers on it. Sets $DBUS_SESSION_BUS_ADDRESS for the process while it
// lives and puts the previous value back after. IsRunning() is false when
// the daemon did not come up.
class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  bool IsRunning() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }

 private:
  TempDir folder_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
  std::optional<std::string> previousAddress_;
};

}  // namespace testing_support
