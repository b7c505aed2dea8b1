#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace update {

// The files of an update in the program's folder.
struct UpdatePaths {
  explicit UpdatePaths(const std::filesystem::path& folder);

  std::filesystem::path folder;
  std::filesystem::path program;    // "emberwatch", whatever the running file is called
  std::filesystem::path download;   // "emberwatch.tmp"
  std::filesystem::path script;     // "delete.sh"
};

// The sh script that waits once a second until process `runningPid` has
// ended, moves the download over the program, makes it executable, starts it
// from its folder detached from the script, and deletes itself. Every path is
// quoted for sh, so any folder name works.
std::string ReplaceScriptText(const UpdatePaths& paths, pid_t runningPid);

// Writes the script to `paths.script` and starts it with /bin/sh detached
// (os::StartDetached), at our priority, which the updated program inherits. False with a line in `error` when the
// script cannot be written or started; the program stays as it is then.
// Any thread.
bool WriteReplaceScript(const UpdatePaths& paths, pid_t runningPid, std::string& error);

}  // namespace update
