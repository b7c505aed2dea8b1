#include "Config.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "BuildDefaults.h"

namespace config {

namespace {

constexpr std::size_t kAltarKeyLength = 32;
constexpr std::size_t kAltarIvLength = 16;

std::string Setting(const char* variable, const char* buildDefault) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : buildDefault;
}

bool IsHostCharacter(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte > ' ' && byte < 0x7f && std::string_view("/\\?#@").find(ch) == std::string_view::npos;
}

bool IsValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const long number = std::strtol(std::string(port).c_str(), nullptr, 10);
  return number >= 1 && number <= 65535;
}

// "name", "name:port", "[v6]" or "[v6]:port", with nothing that would change
// the rest of a URL built from it.
bool IsValidHost(std::string_view host) {
  if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) {
    return false;
  }
  std::size_t nameEnd = 0;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    nameEnd = close + 1;
  } else {
    nameEnd = std::min(host.find(':'), host.size());
  }
  const std::string_view rest = host.substr(nameEnd);
  return nameEnd > 0 && (rest.empty() || (rest.front() == ':' && IsValidPort(rest.substr(1))));
}

// The port in `variable` when it is one, else the build's.
int PortSetting(const char* variable, const char* buildDefault) {
  const std::string value = Setting(variable, buildDefault);
  return std::atoi((IsValidPort(value) ? value : std::string(buildDefault)).c_str());
}

bool IsPortSettingSound(const char* variable, const char* buildDefault) {
  return IsValidPort(Setting(variable, buildDefault));
}

constexpr long kMaxBrowserIdleSeconds = 86400;

bool IsBrowserIdleSetting(const std::string& value) {
  if (value.empty() || value.size() > 5 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return std::strtol(value.c_str(), nullptr, 10) <= kMaxBrowserIdleSeconds;
}

bool IsAsciiOfLength(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

}  // namespace

std::string ApiHost() { return Setting("EMBERWATCH_API_HOST", build_defaults::kApiHost); }
std::string DownloadHost() { return Setting("EMBERWATCH_DOWNLOAD_HOST", build_defaults::kDownloadHost); }
std::string HomeHost() { return Setting("EMBERWATCH_HOME_HOST", build_defaults::kHomeHost); }
std::string EventPageHost() { return Setting("EMBERWATCH_EVENT_PAGE_HOST", build_defaults::kEventPageHost); }
std::string AltarPageHost() { return Setting("EMBERWATCH_ALTAR_PAGE_HOST", build_defaults::kAltarPageHost); }

std::vector<std::string> GameClasses() {
  const std::string value = Setting("EMBERWATCH_GAME_CLASSES", build_defaults::kGameClasses);
  std::vector<std::string> classes;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find(';', start), value.size());
    if (end > start) {
      classes.push_back(value.substr(start, end - start));
    }
    start = end + 1;
  }
  return classes;
}

std::string AltarKey() { return Setting("EMBERWATCH_ALTAR_KEY", build_defaults::kAltarKey); }
std::string AltarIv() { return Setting("EMBERWATCH_ALTAR_IV", build_defaults::kAltarIv); }

std::string TrackingAddress() { return Setting("EMBERWATCH_TRACKING_ADDR", build_defaults::kTrackingAddress); }
int TrackingHttpsPort() { return PortSetting("EMBERWATCH_TRACKING_HTTPS_PORT", build_defaults::kTrackingHttpsPort); }
int TrackingDatagramPort() { return PortSetting("EMBERWATCH_TRACKING_UDP_PORT", build_defaults::kTrackingDatagramPort); }
std::string CaFile() { return Setting("EMBERWATCH_CA_FILE", build_defaults::kCaFile); }
std::string UpdateTrust() { return Setting("EMBERWATCH_UPDATE_TRUST", build_defaults::kUpdateTrust); }
std::string Browser() { return Setting("EMBERWATCH_BROWSER", build_defaults::kBrowser); }

std::string DataSource() { return Setting("EMBERWATCH_DATA_SOURCE", build_defaults::kDataSource); }

int BrowserIdleSeconds() {
  const std::string value = Setting("EMBERWATCH_BROWSER_IDLE_S", build_defaults::kBrowserIdleSeconds);
  return std::atoi((IsBrowserIdleSetting(value) ? value : std::string(build_defaults::kBrowserIdleSeconds)).c_str());
}

std::vector<std::string> Problems() {
  std::vector<std::string> problems;
  const std::pair<const char*, std::string> hosts[] = {
      {"EMBERWATCH_API_HOST", ApiHost()},           {"EMBERWATCH_DOWNLOAD_HOST", DownloadHost()},
      {"EMBERWATCH_HOME_HOST", HomeHost()},         {"EMBERWATCH_EVENT_PAGE_HOST", EventPageHost()},
      {"EMBERWATCH_ALTAR_PAGE_HOST", AltarPageHost()},
  };
  for (const auto& [variable, host] : hosts) {
    if (!IsValidHost(host)) {
      problems.push_back(std::string(variable) + " is not a host of the form name[:port]: \"" + host + "\"");
    }
  }
  const std::string tracking = TrackingAddress();
  if (!tracking.empty() && (!IsValidHost(tracking) || tracking.find(':') != std::string::npos)) {
    problems.push_back("EMBERWATCH_TRACKING_ADDR is not a host name or IPv4 address: \"" + tracking + "\"");
  }
  if (!IsPortSettingSound("EMBERWATCH_TRACKING_HTTPS_PORT", build_defaults::kTrackingHttpsPort)) {
    problems.push_back("EMBERWATCH_TRACKING_HTTPS_PORT is not a port; using " + std::to_string(TrackingHttpsPort()));
  }
  if (!IsPortSettingSound("EMBERWATCH_TRACKING_UDP_PORT", build_defaults::kTrackingDatagramPort)) {
    problems.push_back("EMBERWATCH_TRACKING_UDP_PORT is not a port; using " + std::to_string(TrackingDatagramPort()));
  }
  if (!IsBrowserIdleSetting(Setting("EMBERWATCH_BROWSER_IDLE_S", build_defaults::kBrowserIdleSeconds))) {
    problems.push_back("EMBERWATCH_BROWSER_IDLE_S is not a number of seconds up to 86400; using " +
                       std::to_string(BrowserIdleSeconds()));
  }
  if (!IsAsciiOfLength(AltarKey(), kAltarKeyLength)) {
    problems.push_back("EMBERWATCH_ALTAR_KEY must be 32 printable ASCII characters; altar data cannot be read");
  }
  if (!IsAsciiOfLength(AltarIv(), kAltarIvLength)) {
    problems.push_back("EMBERWATCH_ALTAR_IV must be 16 printable ASCII characters; altar data cannot be read");
  }
  return problems;
}

}  // namespace config
