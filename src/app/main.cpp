#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "Config.h"
#include "ConsoleStatus.h"
#include "DiabloIVDataManager.h"
#include "MessageLoop.h"

namespace {

// Blocks SIGINT and SIGTERM in every thread (so call before any starts) and
// returns a descriptor that becomes readable when one arrives.
int TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  const int signals = TerminationSignals();
  for (const std::string& problem : config::Problems()) {
    std::fprintf(stderr, "emberwatch: %s\n", problem.c_str());
  }

  os::MessageLoop loop;
  loop.WatchReadable(signals, [&loop] { loop.PostQuit(0); });

  auto& manager = data::DiabloIVDataManager::GetInstance();
  manager.Init();
  app::ConsoleStatus status(manager, stdout);
  manager.SetTargetWindow(status.Handle());
  std::printf("Emberwatch: watching the event API at %s (Ctrl+C ends)\n", config::ApiHost().c_str());
  std::fflush(stdout);

  const int exitCode = loop.Run();
  close(signals);
  return exitCode;
}
