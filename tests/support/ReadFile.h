#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

// The bytes of a file as they are; empty when it cannot be read. A file of /proc whose process ends
// while it is read gives what was read before (stdio reports the error where iostreams would throw).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, count);
    }
    std::fclose(file);
  }
  return bytes;
}

}  // namespace testing_support
