#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// The program's own arguments. Without any it starts as usual; "--version"
// and "--help" are answered on standard output before anything else starts
// (no display needed, no window opens); anything else is refused with the
// usage on standard error. Main thread, before start-up.
//
//   const app::CommandLine commandLine(argc, argv);
//   if (!commandLine.IsStart()) return commandLine.Answer(stdout, stderr);
class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv);

  bool IsStart() const { return arguments_.empty(); }
  // Prints what the arguments ask for and returns the exit status: 0 for
  // the version or the help on `out`, 2 with the usage on `error` for
  // arguments it does not know.
  int Answer(std::FILE* out, std::FILE* error) const;

  // "emberwatch <version>".
  static std::string VersionText();
  // The usage, then every setting with its build default and meaning.
  static std::string HelpText();

 private:
  std::vector<std::string> arguments_;
};

}  // namespace app
