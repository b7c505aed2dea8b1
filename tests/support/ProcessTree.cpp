/*
 * Measures the CPU time and memory of a process from the text files under /proc, alone or with its
 * descendants. A tree figure is the process's own figure plus that of each descendant, found by a
 * new recursive walk on every call, so processes started or ended between two calls change what is
 * summed.
 */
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
  // The kernel lists a child under the thread that started it, so the children files of all
  // threads are read.
  for (const auto& task : std::filesystem::directory_iterator(ProcFolder(pid) / "task", error)) {
    std::istringstream list(ReadFile(task.path() / "children"));
    for (pid_t child = 0; list >> child;) {
      children.push_back(child);
    }
  }
  return children;
}

// The sum of one "Field:" line of smaps_rollup, in MiB.
double RollupMiB(pid_t pid, const std::string& field) {
  double kib = 0;
  std::istringstream rollup(ReadFile(ProcFolder(pid) / "smaps_rollup"));
  for (std::string line; std::getline(rollup, line);) {
    // The field is matched from the line's start with its colon, so "Pss:" does not pick up
    // "Pss_Anon:" or "SwapPss:".
    if (line.rfind(field, 0) == 0) {
      kib += std::stod(line.substr(field.size()));
    }
  }
  return kib / 1024;
}

double TreeSum(pid_t pid, double (*measure)(pid_t)) {
  double sum = measure(pid);
  for (const pid_t child : Descendants(pid)) {
    sum += measure(child);
  }
  return sum;
}

}  // namespace

// Each child comes directly before its own descendants: for a process with children 2 and 4, where
// 2 has child 3, the result is 2, 3, 4.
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
  // The first word after the parenthesis is field 3, so this drops the 11 fields 3 to 13 and
  // leaves utime next.
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  double user = 0;
  double system = 0;
  fields >> user >> system;
  // The kernel counts in clock ticks: 250 ticks at 100 a second are 2.5 s.
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Finer than CpuSeconds, as schedstat counts nanoseconds, but it sums only the threads that exist
// now: the time of a thread that has ended drops out.
double RunSeconds(pid_t pid) {
  double nanoseconds = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(ProcFolder(pid) / "task", error)) {
    // The first field is the time on the CPU.
    std::istringstream schedstat(ReadFile(task.path() / "schedstat"));
    double onCpu = 0;
    if (schedstat >> onCpu) {
      nanoseconds += onCpu;
    }
  }
  return nanoseconds / 1e9;
}

double TreeRunSeconds(pid_t pid) { return TreeSum(pid, RunSeconds); }

double PssMiB(pid_t pid) { return RollupMiB(pid, "Pss:"); }

// Pss divides a shared page among the processes mapping it, so the sum does not count it twice.
double TreePssMiB(pid_t pid) { return TreeSum(pid, PssMiB); }

double RssMiB(pid_t pid) { return RollupMiB(pid, "Rss:"); }

// A page shared within the tree counts once for each process that maps it, so the sum can exceed
// the memory really used.
double TreeRssMiB(pid_t pid) { return TreeSum(pid, RssMiB); }

std::map<std::string, double> RssByMapping(pid_t pid) {
  std::map<std::string, double> mib;
  std::istringstream smaps(ReadFile(ProcFolder(pid) / "smaps"));
  std::string mapping;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Rss:", 0) == 0) {
      // Belongs to the mapping whose first line was read last; mappings of the same name add up.
      mib[mapping] += std::stod(line.substr(4)) / 1024;
      continue;
    }
    std::istringstream fields(line);
    std::string range;
    fields >> range;
    if (range.empty() || range.back() == ':') {
      continue;  // another field of the mapping
    }
    // A mapping's first line: address range, permissions, offset, device,
    // inode, then the name (if any).
    std::string permissions, offset, device, inode;
    fields >> permissions >> offset >> device >> inode;
    // When no name follows, getline fails without touching its target, and the previous mapping's
    // name would stay.
    mapping.clear();
    // Read to the end of the line, because a name may contain spaces, as in "/tmp/x (deleted)".
    std::getline(fields >> std::ws, mapping);
    if (mapping.empty()) {
      mapping = "[anonymous]";
    }
  }
  return mib;
}

}  // namespace testing_support
