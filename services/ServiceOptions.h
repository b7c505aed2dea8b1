#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace services {

// What emberwatch-services serves and where, from its command line.
struct ServiceOptions {
  std::string bindAddress = "127.0.0.1";
  std::filesystem::path dataDir;  // local CA, certificates, the event database
  int apiPort = 47801;
  int downloadPort = 47802;
  int homePort = 47803;
  int eventPagePort = 47804;
  int altarPagePort = 47805;  // HTTPS
  int trackingDatagramPort = 39600;
  int trackingHttpsPort = 29900;
  std::filesystem::path scheduleFile;
  std::filesystem::path altarFile;
  std::optional<std::filesystem::path> updateFile;
  std::string version = "1.3";
  std::filesystem::path webRoot;

  // What each HTTP host gives its clients (see HttpLimits).
  int connectionsPerAddress = 16;
  int requestDeadlineMs = 5000;
  int httpWorkers = 4;
  // The tracking server keeps this many of the newest events.
  int keepEvents = 50000;

  // "events" lists the latest stored events instead of serving.
  bool listEvents = false;
  int eventLimit = 20;
};

// Reads `arguments` (without the program name). On a mistake returns
// nothing and sets `error` to a line for the user.
std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments, std::string& error);

std::string ServiceUsage();

}  // namespace services
