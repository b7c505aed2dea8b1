#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace app {

// Ends the program on SIGINT or SIGTERM, whatever the UI thread waits on
// meanwhile (a stalled X server): a thread of its own takes the signal,
// asks for the close path with `onSignal`, and gives that path kExitBound
// before it ends the process with exit code 0 itself.
//
//   app::TerminationWatch watch;  // first: the threads started later inherit the blocked signals
//   ...
//   watch.Start([hwnd] { os::PostMessage(hwnd, os::WM_CLOSE, 0, 0); });
//
// Construct on the main thread before any other thread starts; destroying
// it stops and joins its thread.
class TerminationWatch {
 public:
  static constexpr std::chrono::milliseconds kExitBound{1000};

  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // `onSignal` runs on the watch's thread: it must only post.
  void Start(std::function<void()> onSignal);
  // Any thread: the process ends with exit code 0 at the latest kExitBound
  // from now, also when the close path under way is stuck.
  static void ArmExitDeadline();

 private:
  void Watch(const std::function<void()>& onSignal);

  int signals_ = -1;  // readable when a signal arrives
  int stop_ = -1;     // readable when the watch is to end
  std::thread thread_;
};

}  // namespace app
