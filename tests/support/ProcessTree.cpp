#include "ProcessTree.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ReadFile.h"

namespace testing_support {

namespace {

std::filesystem::path ProcFolder(pid_t pid) { return "/proc/" + std::to_string(pid); }

std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(ProcFolder(pid) / "task", error)) {
    std::istringstream list(ReadFile(task.path() / "children"));
    for (pid_t child = 0; list >> child;) {
      children.push_back(child);
    }
  }
  return children;
}

}  // namespace

std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> all;
  for (const pid_t child : Children(pid)) {
    all.push_back(child);
    const std::vector<pid_t> below = Descendants(child);
    all.insert(all.end(), below.begin(), below.end());
  }
  return all;
}

double CpuSeconds(pid_t pid) {
  const std::string stat = ReadFile(ProcFolder(pid) / "stat");
  // utime and stime are fields 14 and 15, counted after the name's closing parenthesis.
  std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
  std::string field;
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  double user = 0;
  double system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double PssMiB(pid_t pid) {
  double kib = 0;
  std::istringstream rollup(ReadFile(ProcFolder(pid) / "smaps_rollup"));
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Pss:", 0) == 0) {
      kib += std::stod(line.substr(4));
    }
  }
  return kib / 1024;
}

double TreePssMiB(pid_t pid) {
  double mib = PssMiB(pid);
  for (const pid_t child : Descendants(pid)) {
    mib += PssMiB(child);
  }
  return mib;
}

}  // namespace testing_support
