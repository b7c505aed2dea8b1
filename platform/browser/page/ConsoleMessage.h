#pragma once

#include <json/value.h>

#include <string>

namespace browser::page {

// A page's console message as the display handler gets it: the arguments
// joined by spaces, the first stack frame's address (engine form) and its
// 1-based line (0 when unknown). Uncaught exceptions read "Uncaught ...".
// Any thread.
struct ConsoleMessage {
  std::string text;
  std::string source;
  int line = 0;

  // From Runtime.consoleAPICalled.
  static ConsoleMessage FromConsoleCall(const Json::Value& params);
  // From Runtime.exceptionThrown.
  static ConsoleMessage FromException(const Json::Value& params);
};

}  // namespace browser::page
