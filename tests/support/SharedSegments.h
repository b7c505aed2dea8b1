#pragma once

#include <fstream>
#include <string>

namespace testing_support {

// How many segments of System V shared memory this process has attached.
inline int AttachedSharedSegments() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    count += line.find("SYSV") != std::string::npos ? 1 : 0;
  }
  return count;
}

}  // namespace testing_support
