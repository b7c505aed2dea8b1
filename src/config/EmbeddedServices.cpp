#include "EmbeddedServices.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "BuildDefaults.h"
#include "Config.h"

namespace config {

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr const char* kFolderName = "emberwatch-services";

// A host setting split into its name and port ("[::1]:80" gives "::1", 80).
struct HostParts {
  std::string name;
  int port = 0;
};

std::optional<HostParts> SplitHost(std::string_view host, int defaultPort) {
  std::string_view name = host;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    name = host.substr(1, close - 1);
    port = host.substr(close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon);
  }
  if (port.empty()) {
    return HostParts{std::string(name), defaultPort};
  }
  const int number = port.size() > 1 ? std::atoi(std::string(port.substr(1)).c_str()) : 0;
  if (!port.starts_with(':') || number < 1 || number > 65535) {
    return std::nullopt;
  }
  return HostParts{std::string(name), number};
}

// Numeric loopback addresses only: a name could resolve to an address the
// services would not bind.
bool IsLoopbackAddress(const std::string& name) {
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

struct HostSetting {
  std::string value;
  const char* buildValue;
  int defaultPort;
  int EmbeddedServices::*port;
};

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return home;
  }
  const passwd* account = getpwuid(getuid());
  return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "/";
}

}  // namespace

std::optional<EmbeddedServices> EmbeddedServicesInUse() {
  const std::array<HostSetting, 5> hosts{{
      {ApiHost(), build_defaults::kApiHost, kHttpPort, &EmbeddedServices::apiPort},
      {DownloadHost(), build_defaults::kDownloadHost, kHttpPort, &EmbeddedServices::downloadPort},
      {HomeHost(), build_defaults::kHomeHost, kHttpPort, &EmbeddedServices::homePort},
      {EventPageHost(), build_defaults::kEventPageHost, kHttpPort, &EmbeddedServices::eventPagePort},
      {AltarPageHost(), build_defaults::kAltarPageHost, kHttpsPort, &EmbeddedServices::altarPagePort},
  }};
  EmbeddedServices services;
  for (const HostSetting& host : hosts) {
    const std::optional<HostParts> parts = SplitHost(host.value, host.defaultPort);
    if (host.value != host.buildValue || !parts || !IsLoopbackAddress(parts->name) ||
        (!services.address.empty() && parts->name != services.address)) {
      return std::nullopt;
    }
    services.address = parts->name;
    services.*host.port = parts->port;
  }
  const std::string tracking = TrackingAddress();
  const bool isTrackingBuiltIn = tracking == build_defaults::kTrackingAddress &&
                                 (tracking.empty() || tracking == services.address) &&
                                 std::to_string(TrackingHttpsPort()) == build_defaults::kTrackingHttpsPort &&
                                 std::to_string(TrackingDatagramPort()) == build_defaults::kTrackingDatagramPort;
  if (!isTrackingBuiltIn) {
    return std::nullopt;
  }
  services.trackingHttpsPort = TrackingHttpsPort();
  services.trackingDatagramPort = TrackingDatagramPort();
  return services;
}

std::filesystem::path EmbeddedServicesFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::filesystem::path stateHome =
      state != nullptr && *state == '/' ? std::filesystem::path(state) : HomeFolder() / ".local/state";
  return stateHome / kFolderName;
}

}  // namespace config
