#pragma once

// What the benchmarks of the web view share: waiting on the program's own
// loop, and the processes and memory of the program apart from its desktop.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "MessageLoop.h"
#include "ProcessTree.h"
#include "WindowApi.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// Runs the loop until `isDone` holds or `deadline` passes; whether it held.
// A timer wakes the loop at the deadline and at nothing else, so waiting
// adds no work of its own to what is measured.
template <typename Condition>
bool RunLoopUntil(os::MessageLoop& loop, Condition isDone, std::chrono::milliseconds deadline) {
  const os::HWND alarm = os::CreateMessageWindow([](os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return 0; });
  os::SetTimer(alarm, 1, static_cast<os::UINT>(deadline.count()));
  const auto end = Clock::now() + deadline;
  loop.RunUntil([&] { return isDone() || Clock::now() >= end; });
  os::DestroyWindow(alarm);
  return isDone();
}

// The processes of the browser engine: our descendants, but not the
// desktop's (Xvfb and its window manager, started before).
inline std::vector<pid_t> EngineProcesses(const std::vector<pid_t>& desktop) {
  std::vector<pid_t> processes = testing_support::Descendants(getpid());
  std::erase_if(processes, [&](pid_t pid) { return std::find(desktop.begin(), desktop.end(), pid) != desktop.end(); });
  return processes;
}

// PSS of this process and its engine, without the desktop's.
inline double ProgramPssMiB(const std::vector<pid_t>& desktop) {
  double mib = testing_support::TreePssMiB(getpid());
  for (const pid_t pid : desktop) {
    mib -= testing_support::PssMiB(pid);
  }
  return mib;
}

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU that process trees use over a span, in percent of one core, each
// tree measured with `RunSeconds` (the whole tree by default).
class CpuMeter {
 public:
  using Measure = std::function<double(pid_t)>;
  explicit CpuMeter(std::vector<pid_t> trees, Measure measure = testing_support::TreeRunSeconds)
      : trees_(std::move(trees)), measure_(std::move(measure)), start_(Clock::now()) {
    for (const pid_t pid : trees_) {
      before_.push_back(measure_(pid));
    }
  }
  std::vector<double> Percent() const {
    const double span = std::chrono::duration<double>(Clock::now() - start_).count();
    std::vector<double> percent;
    for (std::size_t i = 0; i < trees_.size(); ++i) {
      percent.push_back((measure_(trees_[i]) - before_[i]) / span * 100);
    }
    return percent;
  }

 private:
  std::vector<pid_t> trees_;
  Measure measure_;
  std::vector<double> before_;
  Clock::time_point start_;
};

}  // namespace bench
