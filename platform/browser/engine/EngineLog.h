#pragma once

#include <memory>
#include <string>
#include <thread>

#include "RotatingLog.h"

namespace browser::engine {

// The engine's standard error, kept in the runtime's log file within its
// bound (os::RotatingLog). The engine writes into one end of a socket pair;
// a thread of ours appends what arrives until the engine's side is closed
// by every process that had it, or until Stop.
// Start and Stop on one thread (the engine's owner).
class EngineLog {
 public:
  EngineLog() = default;
  ~EngineLog();
  EngineLog(const EngineLog&) = delete;
  EngineLog& operator=(const EngineLog&) = delete;

  // The descriptor the engine gets as its standard error (close-on-exec,
  // at or above `lowest`), or -1 when `file` is empty or nothing could be
  // set up: then the engine's standard error is discarded.
  int Start(const std::string& file, int lowest);
  // Our copy of the engine's end, once the engine has its own.
  void CloseEngineEnd();
  // Ends the thread and joins it; what the engine writes later is lost.
  void Stop();

 private:
  void ReadLoop();

  std::unique_ptr<os::RotatingLog> log_;
  int ours_ = -1;
  int theirs_ = -1;
  std::thread reader_;
};

}  // namespace browser::engine
