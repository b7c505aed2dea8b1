#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// What `command` (run by /bin/sh) writes to its standard output, up to its
// end; empty when it cannot be started. Blocks until the command closes it.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, count);
  }
  pclose(pipe);
  return output;
}

}  // namespace testing_support
