#include "ReplaceScript.h"

#include <fstream>

#include "DetachedProcess.h"

namespace update {

namespace {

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

UpdatePaths::UpdatePaths(const std::filesystem::path& folderPath)
    : folder(folderPath),
      program(folderPath / "emberwatch"),
      download(folderPath / "emberwatch.tmp"),
      script(folderPath / "delete.sh") {}

std::string ReplaceScriptText(const UpdatePaths& paths, pid_t runningPid) {
  const std::string pid = std::to_string(runningPid);
  return "#!/bin/sh\n"
         "while kill -0 " + pid + " 2>/dev/null; do\n"
         "  sleep 1\n"
         "done\n"
         "mv -f " + Quoted(paths.download) + " " + Quoted(paths.program) + "\n"
         "chmod 755 " + Quoted(paths.program) + "\n"
         "cd " + Quoted(paths.folder) + " && setsid ./emberwatch </dev/null >/dev/null 2>&1 &\n"
         "rm -f " + Quoted(paths.script) + "\n";
}

bool WriteReplaceScript(const UpdatePaths& paths, pid_t runningPid, std::string& error) {
  std::ofstream out(paths.script, std::ios::binary | std::ios::trunc);
  out << ReplaceScriptText(paths, runningPid);
  out.close();
  if (!out) {
    error = "cannot write " + paths.script.string();
    return false;
  }
  if (!os::StartDetached({"/bin/sh", paths.script.string()})) {
    error = "cannot start " + paths.script.string();
    return false;
  }
  return true;
}

}  // namespace update
