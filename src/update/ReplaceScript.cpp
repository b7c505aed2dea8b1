#include "ReplaceScript.h"

#include <cstring>

#include "DetachedProcess.h"
#include "NewFile.h"

namespace update {

namespace {

constexpr mode_t kScriptMode = 0700;

// `text` as one sh word: inside single quotes nothing is special, and a
// single quote is closed, escaped and reopened.
std::string QuoteForShell(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

std::string Quoted(const std::filesystem::path& path) { return QuoteForShell(path.string()); }

}  // namespace

std::string ReplaceScriptText(const UpdatePaths& paths, pid_t runningPid) {
  const std::string pid = std::to_string(runningPid);
  // The state is the field after the command's closing parenthesis; a
  // zombie (Z, X) has ended even while its parent has not reaped it yet.
  return "#!/bin/sh\n"
         "waited=0\n"
         "while [ \"$waited\" -lt " + std::to_string(kScriptWaitSeconds) + " ]; do\n"
         "  state=$(sed -n 's/.*) \\(.\\).*/\\1/p' /proc/" + pid + "/stat 2>/dev/null)\n"
         "  case \"$state\" in ''|Z|X) break ;; esac\n"
         "  sleep 1\n"
         "  waited=$((waited + 1))\n"
         "done\n"
         "mv -f " + Quoted(paths.download) + " " + Quoted(paths.program) + "\n"
         "chmod 755 " + Quoted(paths.program) + "\n"
         "cd " + Quoted(paths.folder) + " && setsid ./emberwatch </dev/null >/dev/null 2>&1 &\n"
         "rm -f " + Quoted(paths.script) + "\n";
}

bool WriteReplaceScript(const UpdatePaths& paths, pid_t runningPid, std::string& error) {
  if (const int failure = WriteNewFile(paths.script, ReplaceScriptText(paths, runningPid), kScriptMode); failure != 0) {
    error = "cannot write " + paths.script.string() + ": " + std::strerror(failure);
    return false;
  }
  if (!os::StartDetached({"/bin/sh", paths.script.string()})) {
    error = "cannot start " + paths.script.string();
    return false;
  }
  return true;
}

}  // namespace update
