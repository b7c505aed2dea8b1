#pragma once

#include <sys/types.h>

#include <string>

#include "UpdatePaths.h"

namespace update {

// How long the script waits for the running program to end before it
// replaces the file anyway (a running program keeps its own copy open).
inline constexpr int kScriptWaitSeconds = 60;

// The sh script that waits, once a second and at most kScriptWaitSeconds,
// until process `runningPid` is gone or a zombie (its /proc state), moves
// the download over the program, makes it executable, starts it from its
// folder detached from the script, and deletes itself. Every path is quoted
// for sh, so any folder name works.
std::string ReplaceScriptText(const UpdatePaths& paths, pid_t runningPid);

// Writes the script to `paths.script` as a new file (a stale file or link
// there is removed, never followed) and starts it with /bin/sh detached
// (os::StartDetached), at our priority, which the updated program inherits.
// False with a line in `error` when the script cannot be written or
// started; the program stays as it is then. Any thread.
bool WriteReplaceScript(const UpdatePaths& paths, pid_t runningPid, std::string& error);

}  // namespace update
