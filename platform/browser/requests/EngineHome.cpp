/*
 * Chooses the folder that serves as the engine's HOME: the first Path() call builds the trust
 * store and fixes the answer for later calls, so Configure() has to come before it.
 */
#include "requests/EngineHome.h"

#include <cstdio>
#include <filesystem>

#include "requests/EngineTrustStore.h"

namespace browser::requests {

void EngineHome::Configure(std::string authoritiesFile, std::string cachePath) {
  authoritiesFile_ = std::move(authoritiesFile);
  cachePath_ = std::move(cachePath);
}

const std::string& EngineHome::Path() {
  if (path_) {
    return *path_;
  }
  // The empty string is stored before the build, so a failed build also counts as settled and is
  // not tried again.
  path_.emplace();
  if (authoritiesFile_.empty()) {
    return *path_;
  }
  const std::filesystem::path home = std::filesystem::path(cachePath_) / "engine-home";
  std::string error;
  if (EngineTrustStore::Build(authoritiesFile_, home, error)) {
    *path_ = home.string();
  } else {
    std::fprintf(stderr, "emberwatch: pages of the authorities in %s are not trusted: %s\n", authoritiesFile_.c_str(),
                 error.c_str());
  }
  return *path_;
}

}  // namespace browser::requests
