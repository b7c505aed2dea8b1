#include "Config.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "BuildDefaults.h"
#include "EmbeddedServices.h"

namespace config {

namespace {

constexpr std::size_t kAltarKeyLength = 32;
constexpr std::size_t kAltarIvLength = 16;

// Every setting once: the accessors below read these entries, and
// AllSettings() lists them for the user.
constexpr SettingInfo kApiHost{
    "EMBERWATCH_API_HOST", build_defaults::kApiHost,
    "event API host, name[:port] (plain HTTP)",
    Secrecy::kPlain};
constexpr SettingInfo kDownloadHost{
    "EMBERWATCH_DOWNLOAD_HOST", build_defaults::kDownloadHost,
    "host of the altar file /Tools/position.bytes and of updates (plain HTTP)",
    Secrecy::kPlain};
constexpr SettingInfo kHomeHost{
    "EMBERWATCH_HOME_HOST", build_defaults::kHomeHost,
    "home host: the version page and the address the share button copies",
    Secrecy::kPlain};
constexpr SettingInfo kEventPageHost{
    "EMBERWATCH_EVENT_PAGE_HOST", build_defaults::kEventPageHost,
    "host of the event map pages (plain HTTP)",
    Secrecy::kPlain};
constexpr SettingInfo kAltarPageHost{
    "EMBERWATCH_ALTAR_PAGE_HOST", build_defaults::kAltarPageHost,
    "host of the altar map page (HTTPS)",
    Secrecy::kPlain};
constexpr SettingInfo kGameClasses{
    "EMBERWATCH_GAME_CLASSES", build_defaults::kGameClasses,
    "further names taken for the game's window (either string of its WM_CLASS, without case), "
    "separated by ';'; Proton's and Wine's names need none",
    Secrecy::kPlain};
constexpr SettingInfo kTrackingAddress{
    "EMBERWATCH_TRACKING_ADDR", build_defaults::kTrackingAddress,
    "tracking server (host name or IPv4 address) that usage reports go to; "
    "empty: no telemetry leaves the machine",
    Secrecy::kPlain};
constexpr SettingInfo kTrackingDatagramPort{
    "EMBERWATCH_TRACKING_UDP_PORT", build_defaults::kTrackingDatagramPort,
    "tracking server's port for compressed datagrams (the route every report takes)",
    Secrecy::kPlain};
constexpr SettingInfo kTrackingHttpsPort{
    "EMBERWATCH_TRACKING_HTTPS_PORT", build_defaults::kTrackingHttpsPort,
    "tracking server's HTTPS port (/v1/<stream>)",
    Secrecy::kPlain};
constexpr SettingInfo kCaFile{
    "EMBERWATCH_CA_FILE", build_defaults::kCaFile,
    "PEM file of the certificate authorities trusted for HTTPS, by transfers and pages; empty uses the system's store; "
    "unset with the built-in hosts: the local services' own ca.pem",
    Secrecy::kPlain};
constexpr SettingInfo kUpdateTrust{
    "EMBERWATCH_UPDATE_TRUST", build_defaults::kUpdateTrust,
    "PEM file of the publisher certificates an update must be signed by; "
    "empty: every update is refused; unset with the built-in hosts: the local services' own publisher.pem",
    Secrecy::kPlain};
constexpr SettingInfo kBrowser{
    "EMBERWATCH_BROWSER", build_defaults::kBrowser,
    "the browser engine the web view runs (a Chromium binary); "
    "empty finds chromium-headless-shell, then chromium",
    Secrecy::kPlain};
constexpr SettingInfo kBrowserIdleSeconds{
    "EMBERWATCH_BROWSER_IDLE_S", build_defaults::kBrowserIdleSeconds,
    "seconds the browser engine lives on after the last page was hidden; "
    "it starts again with the next page (0..86400)",
    Secrecy::kPlain};
constexpr SettingInfo kDataSource{
    "EMBERWATCH_DATA_SOURCE", build_defaults::kDataSource,
    "the site the event-page dialog names as the source of its data",
    Secrecy::kPlain};
constexpr SettingInfo kAltarKey{
    "EMBERWATCH_ALTAR_KEY", build_defaults::kAltarKey,
    "AES-256 key of the altar file, 32 ASCII characters",
    Secrecy::kSecret};
constexpr SettingInfo kAltarIv{
    "EMBERWATCH_ALTAR_IV", build_defaults::kAltarIv,
    "AES IV of the altar file, 16 ASCII characters",
    Secrecy::kSecret};

constexpr SettingInfo kAllSettings[] = {
    kApiHost, kDownloadHost, kHomeHost, kEventPageHost, kAltarPageHost,
    kGameClasses, kTrackingAddress, kTrackingDatagramPort, kTrackingHttpsPort, kCaFile,
    kUpdateTrust, kBrowser, kBrowserIdleSeconds, kDataSource, kAltarKey, kAltarIv,
};

std::string Setting(const SettingInfo& setting) {
  const char* value = std::getenv(setting.variable);
  return value != nullptr ? value : setting.buildDefault;
}

// A trust file: the setting when one is given (also an empty one, at run
// time), else the embedded services' own file while they are in use.
std::string TrustSetting(const SettingInfo& setting, const char* embeddedFileName) {
  if (std::getenv(setting.variable) != nullptr || *setting.buildDefault != '\0' || !EmbeddedServicesInUse()) {
    return Setting(setting);
  }
  return (EmbeddedServicesFolder() / embeddedFileName).string();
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

// The port in the setting when it is one, else the build's.
int PortSetting(const SettingInfo& setting) {
  const std::string value = Setting(setting);
  return std::atoi((IsValidPort(value) ? value : std::string(setting.buildDefault)).c_str());
}

bool IsPortSettingSound(const SettingInfo& setting) { return IsValidPort(Setting(setting)); }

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

std::string ApiHost() { return Setting(kApiHost); }
std::string DownloadHost() { return Setting(kDownloadHost); }
std::string HomeHost() { return Setting(kHomeHost); }
std::string EventPageHost() { return Setting(kEventPageHost); }
std::string AltarPageHost() { return Setting(kAltarPageHost); }

std::vector<std::string> GameClasses() {
  const std::string value = Setting(kGameClasses);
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

std::string AltarKey() { return Setting(kAltarKey); }
std::string AltarIv() { return Setting(kAltarIv); }

std::string TrackingAddress() { return Setting(kTrackingAddress); }
int TrackingHttpsPort() { return PortSetting(kTrackingHttpsPort); }
int TrackingDatagramPort() { return PortSetting(kTrackingDatagramPort); }
std::string CaFile() { return TrustSetting(kCaFile, kEmbeddedCaFileName); }
std::string UpdateTrust() { return TrustSetting(kUpdateTrust, kEmbeddedPublisherFileName); }
std::string Browser() { return Setting(kBrowser); }

std::string DataSource() { return Setting(kDataSource); }

int BrowserIdleSeconds() {
  const std::string value = Setting(kBrowserIdleSeconds);
  return std::atoi((IsBrowserIdleSetting(value) ? value : std::string(kBrowserIdleSeconds.buildDefault)).c_str());
}

std::span<const SettingInfo> AllSettings() { return kAllSettings; }

std::vector<std::string> Problems() {
  std::vector<std::string> problems;
  for (const SettingInfo* setting : {&kApiHost, &kDownloadHost, &kHomeHost, &kEventPageHost, &kAltarPageHost}) {
    const std::string host = Setting(*setting);
    if (!IsValidHost(host)) {
      problems.push_back(std::string(setting->variable) + " is not a host of the form name[:port]: \"" + host + "\"");
    }
  }
  const std::string tracking = TrackingAddress();
  if (!tracking.empty() && (!IsValidHost(tracking) || tracking.find(':') != std::string::npos)) {
    problems.push_back(std::string(kTrackingAddress.variable) + " is not a host name or IPv4 address: \"" + tracking +
                       "\"");
  }
  if (!IsPortSettingSound(kTrackingHttpsPort)) {
    problems.push_back(std::string(kTrackingHttpsPort.variable) + " is not a port; using " +
                       std::to_string(TrackingHttpsPort()));
  }
  if (!IsPortSettingSound(kTrackingDatagramPort)) {
    problems.push_back(std::string(kTrackingDatagramPort.variable) + " is not a port; using " +
                       std::to_string(TrackingDatagramPort()));
  }
  if (!IsBrowserIdleSetting(Setting(kBrowserIdleSeconds))) {
    problems.push_back(std::string(kBrowserIdleSeconds.variable) + " is not a number of seconds up to 86400; using " +
                       std::to_string(BrowserIdleSeconds()));
  }
  if (!IsAsciiOfLength(AltarKey(), kAltarKeyLength)) {
    problems.push_back(std::string(kAltarKey.variable) +
                       " must be 32 printable ASCII characters; altar data cannot be read");
  }
  if (!IsAsciiOfLength(AltarIv(), kAltarIvLength)) {
    problems.push_back(std::string(kAltarIv.variable) +
                       " must be 16 printable ASCII characters; altar data cannot be read");
  }
  return problems;
}

}  // namespace config
