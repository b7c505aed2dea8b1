/*
 * Blocks SIGINT and SIGTERM so that they turn up on a descriptor, which one thread polls beside an
 * eventfd the destructor writes to.
 */
#include "TerminationWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

namespace app {

TerminationWatch::TerminationWatch() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A blocked signal stays pending until signalfd reports it; unblocked, its default action would
  // end the process at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signals_ = signalfd(-1, &signals, SFD_CLOEXEC);
  stop_ = eventfd(0, EFD_CLOEXEC);
}

TerminationWatch::~TerminationWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)write(stop_, &one, sizeof one);
    thread_.join();
  }
  close(signals_);
  close(stop_);
}

void TerminationWatch::Start(std::function<void()> onSignal) {
  thread_ = std::thread([this, onSignal = std::move(onSignal)] { Watch(onSignal); });
}

void TerminationWatch::Watch(const std::function<void()>& onSignal) {
  pollfd watched[] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
  // A poll that fails, as when a signal handler interrupts it, is simply repeated.
  while (poll(watched, 2, -1) < 0) {
  }
  if ((watched[0].revents & POLLIN) == 0) {
    return;
  }
  onSignal();
  std::this_thread::sleep_for(kExitBound);
  // _exit skips static destructors and atexit handlers, which might block as well.
  _exit(0);
}

void TerminationWatch::ArmExitDeadline() {
  std::thread([] {
    std::this_thread::sleep_for(kExitBound);
    _exit(0);
  }).detach();
}

}  // namespace app
