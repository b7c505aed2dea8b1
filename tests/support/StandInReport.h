#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace testing_support {

// What the update tests' stand-in program reports once started from
// `folder`: its version, that folder, and its scheduling priority, which
// must be the test's own (the update never leaves the program at idle
// priority).
inline std::string ExpectedStandInReport(const std::filesystem::path& folder) {
  return "1.4\n" + folder.string() + "\nnice " + std::to_string(getpriority(PRIO_PROCESS, 0)) + "\n";
}

}  // namespace testing_support
