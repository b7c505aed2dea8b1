#pragma once

#include <filesystem>

namespace update {

// The files of an update in the program's folder.
struct UpdatePaths {
  explicit UpdatePaths(const std::filesystem::path& folder);

  std::filesystem::path folder;
  std::filesystem::path program;    // "emberwatch", whatever the running file is called
  std::filesystem::path download;   // "emberwatch.tmp"
  std::filesystem::path script;     // "delete.sh"
};

}  // namespace update
