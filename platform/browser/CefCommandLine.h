#pragma once

#include <utility>
#include <vector>

#include "CefTypes.h"

namespace browser {

// A command line: the program, switches ("--name" or "--name=value") and
// other arguments. A switch name given without leading dashes gets them.
// Any thread; one object is not shared between threads.
class CefCommandLine {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();

  // Splits `commandLine` at white space (double quotes group).
  void InitFromString(const CefString& commandLine);
  void InitFromArgv(int argc, const char* const* argv);

  bool HasSwitch(const CefString& name) const;
  // Empty when the switch is missing or has no value.
  CefString GetSwitchValue(const CefString& name) const;
  void AppendSwitch(const CefString& name);
  void AppendSwitchWithValue(const CefString& name, const CefString& value);
  // The program, then the switches in the order they were added, then the other arguments.
  std::vector<CefString> GetArgv() const;

 private:
  static CefString SwitchName(const CefString& name);

  CefString program_;
  std::vector<std::pair<CefString, CefString>> switches_;  // name without dashes, value
  std::vector<CefString> arguments_;
};

}  // namespace browser
