#include "ProcessSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "TextConversion.h"

namespace os {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;  // cmdline and stat
constexpr std::size_t kMaxLinkBytes = 4096;       // the exe link target
constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::string_view kWineLoaderPrefix = "wine";

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string ProcPath(int pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

// Folder names that are not a positive number belong to the kernel, not to a process.
std::optional<int> ParsePid(const char* name) {
  const char* end = name + std::strlen(name);
  int pid = 0;
  const auto [stop, error] = std::from_chars(name, end, pid);
  if (error != std::errc{} || stop != end || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

std::string_view FileName(std::string_view path, std::string_view separators) {
  return path.substr(path.find_last_of(separators) + 1);  // npos + 1 keeps the whole path
}

// At most `limit` bytes of the file; nullopt when it cannot be opened or read
// (reads fail once the process has ended).
std::optional<std::string> ReadBounded(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string bytes;
  char chunk[4096];
  bool failed = false;
  while (bytes.size() < limit) {
    const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return failed ? std::nullopt : std::optional<std::string>(std::move(bytes));
}

// The exe link target; nullopt when it cannot be read or is too long to be whole.
std::optional<std::string> ExecutablePath(int pid) {
  char target[kMaxLinkBytes];
  const ssize_t length = readlink(ProcPath(pid, "exe").c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
    return std::nullopt;
  }
  std::string path(target, static_cast<std::size_t>(length));
  if (path.ends_with(kDeletedSuffix)) {
    path.resize(path.size() - kDeletedSuffix.size());
  }
  return path;
}

// The name between the first '(' and the last ')' of the stat line: the
// name itself may hold parentheses.
std::optional<std::string> StatName(int pid) {
  const std::optional<std::string> stat = ReadBounded(ProcPath(pid, "stat"), kMaxFileBytes);
  if (!stat) {
    return std::nullopt;
  }
  const std::size_t open = stat->find('(');
  const std::size_t close = stat->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    return std::nullopt;
  }
  return stat->substr(open + 1, close - open - 1);
}

// argv[0]'s file name, Windows or Unix style; empty when there is none.
std::string CommandFileName(int pid) {
  const std::optional<std::string> cmdline = ReadBounded(ProcPath(pid, "cmdline"), kMaxFileBytes);
  if (!cmdline) {
    return {};
  }
  const std::string_view argv0 = std::string_view(*cmdline).substr(0, cmdline->find('\0'));
  return std::string(FileName(argv0, "/\\"));
}

std::optional<std::string> ExeFileName(int pid) {
  const std::optional<std::string> path = ExecutablePath(pid);
  if (!path) {
    return StatName(pid);
  }
  const std::string_view name = FileName(*path, "/");
  if (name.starts_with(kWineLoaderPrefix)) {
    std::string program = CommandFileName(pid);
    if (!program.empty()) {
      return program;
    }
  }
  return std::string(name);
}

}  // namespace

std::optional<std::vector<ProcessEntry>> SnapshotProcesses() {
  const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) {
    return std::nullopt;
  }
  std::vector<ProcessEntry> processes;
  for (;;) {
    errno = 0;  // tells the end of the folder from a failed read
    const dirent* entry = readdir(proc.get());
    if (entry == nullptr) {
      break;
    }
    const std::optional<int> pid = ParsePid(entry->d_name);
    if (!pid) {
      continue;
    }
    if (const std::optional<std::string> name = ExeFileName(*pid)) {
      processes.push_back({*pid, AnsiToWide(*name)});
    }
  }
  if (errno != 0) {
    return std::nullopt;
  }
  return processes;
}

}  // namespace os
