#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "EmbeddedServices.h"
#include "MessageLoop.h"

namespace app {

// The embedded default's services (emberwatch-services), run by the program
// itself while the built-in loopback hosts are in use:
//
//   auto services = LocalServices::StartIfNeeded(log);  // after the instance lock
//
// The program binds every port the settings expect them on and hands the
// sockets over as the services start (socket activation), so nothing is
// refused meanwhile: a request or datagram that comes before they serve
// waits in its socket's queue, bounded by its own time limits, and nothing
// of the program waits for them. A port already taken means they run
// already (another instance's, or scripts/run.sh's): they are used as they
// are. They keep their data in config::EmbeddedServicesFolder() and their
// output in services.log there, end when the object goes away, and also
// when the program ends any other way (a parent-death signal).
// Main thread only: the parent-death signal follows the thread that starts
// them.
class LocalServices {
 public:
  using LogSink = std::function<void(std::string_view line)>;

  // Where the services program lies: beside the program (an install) or in
  // the build tree; empty when neither has it.
  static std::filesystem::path Program();

  // Starts them when the settings in force want the embedded services and
  // none run yet; nothing otherwise. Why they could not start goes to `log`.
  static std::unique_ptr<LocalServices> StartIfNeeded(const LogSink& log);
  // Starts `program` serving `where` with its data in `folder`, unless their
  // first port is taken already (nothing started, nothing logged) or another
  // cannot be bound (nothing started, logged).
  static std::unique_ptr<LocalServices> Start(const config::EmbeddedServices& where,
                                              const std::filesystem::path& program,
                                              const std::filesystem::path& folder, const LogSink& log);

  // SIGTERM, and SIGKILL when they do not end within a second.
  ~LocalServices();
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  pid_t Pid() const { return pid_; }

  // Tells `log` once, on `loop`'s thread, when they end before the program
  // does (a schedule they cannot read, a folder they cannot write): how they
  // ended and where their own log says why. `loop` must outlive the watch.
  void WatchForEnd(os::MessageLoop& loop, LogSink log);

 private:
  LocalServices(pid_t pid, std::filesystem::path log);
  void NoteEnd(os::MessageLoop& loop, const LogSink& log);

  pid_t pid_;
  int endNotice_;  // a pidfd, readable once they have ended; -1 without one
  std::filesystem::path log_;
  bool isReaped_ = false;
};

}  // namespace app
