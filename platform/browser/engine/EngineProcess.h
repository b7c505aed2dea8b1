#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "engine/EngineLog.h"

namespace browser::engine {

// The one headless Chromium process, driven over a socket that it sees as
// its debugging pipe (fd 3 in, fd 4 out). The child dies with the thread
// that started it (parent-death signal), with the socket's end, and inherits
// no other descriptor of ours.
// Start and Stop on one thread (the UI thread, which lives as long as the
// program); the socket may then be used from any thread.
class EngineProcess {
 public:
  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // The engine binary: `configured` when set, else the installed headless
  // shell, else the full Chromium; empty when none can be run.
  static std::string FindExecutable(const std::string& configured);
  // Whether `argv[0]` is the full Chromium, which needs "--headless".
  static bool NeedsHeadlessSwitch(const std::string& executable);

  // Starts `argv` (argv[0] the binary) with its standard error kept in
  // `logFile` within its bound (discarded when empty), in our environment with HOME set to
  // `home` when it is not empty. False when it could not start.
  bool Start(const std::vector<std::string>& argv, const std::string& logFile, const std::string& home = {});
  // Our end of the socket, or -1; owned by this object until Stop.
  int Socket() const { return socket_; }
  bool IsRunning() const { return pid_ > 0; }
  // Closes the socket (the engine ends on its own), then kills the process
  // if it did not, and reaps it.
  void Stop();

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
  EngineLog log_;
};

}  // namespace browser::engine
