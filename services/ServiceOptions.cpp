#include "ServiceOptions.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "EmbeddedServices.h"
#include "ServiceDefaults.h"

namespace services {

namespace {

// An installed copy serves the data installed beside it; one in the build
// tree, the source tree's.
struct DataFolders {
  std::filesystem::path data;
  std::filesystem::path web;
};

DataFolders DefaultDataFolders() {
  std::error_code error;
  const std::filesystem::path installed =
      (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / kInstalledFolder).lexically_normal();
  if (!error && std::filesystem::is_directory(installed, error)) {
    return {installed / "data", installed / "web"};
  }
  return {kDataFolder, kWebFolder};
}

bool ParseNumber(const std::string& text, int low, int high, int& number) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < low || value > high) {
    return false;
  }
  number = static_cast<int>(value);
  return true;
}

using Setter = std::function<bool(ServiceOptions&, const std::string&)>;

Setter Port(int ServiceOptions::*member) {
  return [member](ServiceOptions& options, const std::string& value) {
    return ParseNumber(value, 1, 65535, options.*member);
  };
}

Setter Number(int ServiceOptions::*member, int low, int high) {
  return [member, low, high](ServiceOptions& options, const std::string& value) {
    return ParseNumber(value, low, high, options.*member);
  };
}

Setter Path(std::filesystem::path ServiceOptions::*member) {
  return [member](ServiceOptions& options, const std::string& value) {
    options.*member = value;
    return !value.empty();
  };
}

const std::map<std::string, Setter>& Flags() {
  static const std::map<std::string, Setter> flags = {
      {"--bind", [](ServiceOptions& o, const std::string& v) { o.bindAddress = v; return !v.empty(); }},
      {"--data-dir", Path(&ServiceOptions::dataDir)},
      {"--api-port", Port(&ServiceOptions::apiPort)},
      {"--download-port", Port(&ServiceOptions::downloadPort)},
      {"--home-port", Port(&ServiceOptions::homePort)},
      {"--event-page-port", Port(&ServiceOptions::eventPagePort)},
      {"--altar-page-port", Port(&ServiceOptions::altarPagePort)},
      {"--tracking-udp-port", Port(&ServiceOptions::trackingDatagramPort)},
      {"--tracking-https-port", Port(&ServiceOptions::trackingHttpsPort)},
      {"--schedule", Path(&ServiceOptions::scheduleFile)},
      {"--altars", Path(&ServiceOptions::altarFile)},
      {"--update", [](ServiceOptions& o, const std::string& v) { o.updateFile = v; return !v.empty(); }},
      {"--version", [](ServiceOptions& o, const std::string& v) { o.version = v; return !v.empty(); }},
      {"--web", Path(&ServiceOptions::webRoot)},
      {"--limit", Number(&ServiceOptions::eventLimit, 1, 100000)},
      {"--connections-per-address", Number(&ServiceOptions::connectionsPerAddress, 1, 10000)},
      {"--request-deadline-ms", Number(&ServiceOptions::requestDeadlineMs, 100, 600000)},
      {"--http-workers", Number(&ServiceOptions::httpWorkers, 1, 64)},
      {"--keep-events", Number(&ServiceOptions::keepEvents, 1, 100000000)},
  };
  return flags;
}

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments, std::string& error) {
  ServiceOptions options;
  options.dataDir = config::EmbeddedServicesFolder();
  const DataFolders folders = DefaultDataFolders();
  options.scheduleFile = folders.data / "schedule.json";
  options.altarFile = folders.data / "altars.json";
  options.webRoot = folders.web;
  std::size_t next = 0;
  if (!arguments.empty() && arguments.front() == "events") {
    options.listEvents = true;
    next = 1;
  }
  for (; next < arguments.size(); next += 2) {
    const auto flag = Flags().find(arguments[next]);
    if (flag == Flags().end()) {
      error = "unknown argument: " + arguments[next];
      return std::nullopt;
    }
    if (next + 1 >= arguments.size() || !flag->second(options, arguments[next + 1])) {
      error = "missing or bad value for " + arguments[next];
      return std::nullopt;
    }
  }
  return options;
}

std::string ServiceUsage() {
  return "usage: emberwatch-services [events] [--data-dir DIR] [--bind ADDRESS]\n"
         "         [--api-port N] [--download-port N] [--home-port N] [--event-page-port N]\n"
         "         [--altar-page-port N] [--tracking-udp-port N] [--tracking-https-port N]\n"
         "         [--schedule FILE] [--altars FILE] [--update FILE] [--version TEXT] [--web DIR]\n"
         "         [--connections-per-address N] [--request-deadline-ms N] [--http-workers N]\n"
         "         [--keep-events N]\n"
         "         [--limit N]   (with events: how many of the latest to list)\n"
         "  --connections-per-address  open connections one client address may hold on each host (16)\n"
         "  --request-deadline-ms      a request must arrive whole within this; idle connections close then (5000)\n"
         "  --http-workers             threads per host that run requests (4)\n"
         "  --keep-events              tracking events kept, the oldest deleted first (50000)\n";
}

}  // namespace services
