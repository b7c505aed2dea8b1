#pragma once

#include <optional>
#include <string>
#include <vector>

namespace os {

struct ProcessEntry {
  int pid;
  std::wstring exeFile;  // the executable's file name, without folder
};

// The running processes, read from /proc, in the order readdir lists its
// numeric folders (ascending pid on current kernels, but not promised).
// exeFile is the file name of the /proc/<pid>/exe link target, a " (deleted)"
// suffix removed. When that link cannot be read (another user's process,
// kernel threads, zombies) it is the name in /proc/<pid>/stat instead, which
// the kernel cuts to 15 characters. For a Wine loader (a file name starting
// with "wine") it is the file name in argv[0], with '/' and '\' both taken as
// folder separators, so a Windows program run through Wine or Proton shows
// its own name (the loader's name when argv[0] is empty). Processes that end
// during the walk are left out.
// Any thread. Returns nullopt when /proc cannot be read.
std::optional<std::vector<ProcessEntry>> SnapshotProcesses();

}  // namespace os
