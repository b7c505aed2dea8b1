#pragma once

#include <string>

namespace telemetry {

// Where telemetry goes. An empty address means nowhere: nothing leaves the
// machine.
struct TrackingEndpoint {
  std::string address;  // host name or numeric IPv4 address, no port
  int httpsPort = 0;
  int datagramPort = 0;
  std::string caFile;  // PEM authorities for HTTPS; "" means the system's store

  // From the program's settings. Any thread.
  static TrackingEndpoint FromSettings();
};

}  // namespace telemetry
