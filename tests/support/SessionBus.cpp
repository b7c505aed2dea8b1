#include "SessionBus.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "ReadFile.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

constexpr char kAddressEnvironment[] = "DBUS_SESSION_BUS_ADDRESS";

// The session bus's own policy (everyone may send, receive, own and watch)
// without its service folders.
constexpr char kConfiguration[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The first line of the daemon's output that is an address.
std::string AddressIn(const std::string& output) {
  const std::size_t start = output.find("unix:");
  const std::size_t end = output.find('\n', start);
  return start == std::string::npos || end == std::string::npos ? std::string{} : output.substr(start, end - start);
}

}  // namespace

SessionBus::SessionBus() {
  if (const char* previous = std::getenv(kAddressEnvironment)) {
    previousAddress_ = previous;
  }
  const auto configuration = folder_ / "bus.conf";
  std::ofstream(configuration) << kConfiguration;
  const auto output = folder_ / "address";
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--print-address=1"},
      output);
  if (!daemon_->IsStarted() || !WaitFor([&] { return !AddressIn(ReadFile(output)).empty(); })) {
    return;
  }
  address_ = AddressIn(ReadFile(output));
  setenv(kAddressEnvironment, address_.c_str(), 1);
}

SessionBus::~SessionBus() {
  daemon_.reset();
  if (previousAddress_) {
    setenv(kAddressEnvironment, previousAddress_->c_str(), 1);
  } else {
    unsetenv(kAddressEnvironment);
  }
}

}  // namespace testing_support
