#pragma once

#include <string>
#include <vector>

namespace browser::engine {

// The command line the engine starts with: the binary, the debugging pipe,
// the program's own switches, the profile, the log on standard error, the
// switches that keep it quiet, the program's language and the device scale
// it paints at.
// Made once when the runtime starts (UI thread); const afterwards, so any
// thread may read it.
class EngineCommandLine {
 public:
  EngineCommandLine() = default;
  // `appSwitches`: the program's additions (after its
  // OnBeforeCommandLineProcessing); `cachePath`: the engine's profile, none
  // when empty; `isLogKept`: whether the engine's standard error is kept in a
  // log file.
  EngineCommandLine(std::string executable, std::vector<std::string> appSwitches, std::string cachePath,
                    bool isLogKept);

  // argv (argv[0] the binary) of an engine painting at `deviceScale`.
  std::vector<std::string> ForScale(float deviceScale) const;

 private:
  std::string executable_;
  std::vector<std::string> appSwitches_;
  std::string cachePath_;
  bool isLogKept_ = false;
};

}  // namespace browser::engine
