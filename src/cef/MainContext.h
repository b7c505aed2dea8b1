#pragma once

#include <string>

namespace cef {

// What the browser core asks of the process-wide runtime context. Exactly
// one exists per process; making it makes it current. UI thread.
class MainContext {
 public:
  // The current context, or nullptr.
  static MainContext* Get();

  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;

  // Where page console messages are appended.
  virtual std::string ConsoleLogFilePath() = 0;
  // The current directory with a trailing '/', or "" when it cannot be read.
  virtual std::string WorkingFolderPath() = 0;
  // The page a browser falls back to after its renderer died.
  virtual std::string StartPageUrl() = 0;

 protected:
  MainContext();
  virtual ~MainContext();
};

}  // namespace cef
