#pragma once

#include <optional>
#include <string>

namespace browser::requests {

// The engine's HOME, which holds its trust store of the configured
// authorities (EngineTrustStore); empty for the program's own HOME. Built
// once for the life of the process, before the engine's first start.
// UI thread.
class EngineHome {
 public:
  // The authorities' PEM file (none when empty) and the cache folder that
  // the home goes into; they count until the home is built.
  void Configure(std::string authoritiesFile, std::string cachePath);
  // Builds the home the first time; a trust store that cannot be built is
  // told on standard error, and the engine then runs with ours.
  const std::string& Path();

 private:
  std::string authoritiesFile_;
  std::string cachePath_;
  std::optional<std::string> path_;
};

}  // namespace browser::requests
