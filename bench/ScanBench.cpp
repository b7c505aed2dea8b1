// The bar's look for the game window on a crowded desktop: the tracking
// thread's scan (twice a second, as the program runs it) over a client
// list of 1k, 10k and 30k windows that a window manager publishes, each
// window with its own WM_CLASS and none of them the game. Prints the CPU
// the scanning thread and the X server use, with the list unchanged and
// with one window coming and one going before every scan. The goal: under
// 1 % of a core at 10k windows, growing linearly. Runs on a private Xvfb
// without a window manager (the bench publishes the list itself).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "DesktopWindows.h"
#include "EmberwatchMainDlg.h"
#include "ProcessTree.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSpan = 10s;
constexpr auto kScanInterval = 500ms;
constexpr int kWindowCounts[] = {1000, 10000, 30000};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Windows of other clients, listed on the root as a window manager lists them.
class CrowdedDesktop {
 public:
  explicit CrowdedDesktop(int count) : display_(XOpenDisplay(nullptr)) {
    for (int i = 0; i < count; ++i) {
      Add();
    }
    Publish();
  }
  ~CrowdedDesktop() { XCloseDisplay(display_); }
  CrowdedDesktop(const CrowdedDesktop&) = delete;
  CrowdedDesktop& operator=(const CrowdedDesktop&) = delete;

  // One window goes and a new one comes.
  void Churn() {
    XDestroyWindow(display_, windows_.front());
    windows_.pop_front();
    Add();
    Publish();
  }

 private:
  void Add() {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    std::string name = "client" + std::to_string(made_++);
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(display_, window, &hint);
    windows_.push_back(window);
  }
  void Publish() {
    const std::vector<long> list(windows_.begin(), windows_.end());
    XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
    XSync(display_, False);
  }

  Display* display_;
  std::deque<Window> windows_;
  int made_ = 0;
};

struct Cost {
  double scanPercent;
  double serverPercent;
};

Cost MeasureScans(CrowdedDesktop& desktop, pid_t server, bool isChurning) {
  const auto windows = os::DesktopWindows::Open();
  const std::vector<std::string> knownNames = ui::EmberwatchMainDlg::KnownGameNames();
  // The first scan reads every class: what the program pays once.
  ui::EmberwatchMainDlg::FindGameWindow(*windows, knownNames);
  const double scanStart = ThreadCpuSeconds();
  const double serverStart = testing_support::RunSeconds(server);
  const Clock::time_point start = Clock::now();
  double churnSeconds = 0;
  while (Clock::now() - start < kSpan) {
    if (isChurning) {
      const double before = ThreadCpuSeconds();
      desktop.Churn();
      churnSeconds += ThreadCpuSeconds() - before;
    }
    ui::EmberwatchMainDlg::FindGameWindow(*windows, knownNames);
    std::this_thread::sleep_for(kScanInterval);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {100.0 * (ThreadCpuSeconds() - scanStart - churnSeconds) / wall,
          100.0 * (testing_support::RunSeconds(server) - serverStart) / wall};
}

}  // namespace

int main() {
  testing_support::XvfbServer server;
  if (!server.IsRunning()) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  std::printf("scan twice a second, %% of one core   scan (unchanged)  X server   scan (1 in, 1 out)  X server\n");
  for (const int count : kWindowCounts) {
    CrowdedDesktop desktop(count);
    const Cost still = MeasureScans(desktop, server.ServerPid(), false);
    const Cost churning = MeasureScans(desktop, server.ServerPid(), true);
    std::printf("%6d windows                        %8.3f        %8.3f      %8.3f        %8.3f\n", count,
                still.scanPercent, still.serverPercent, churning.scanPercent, churning.serverPercent);
    std::fflush(stdout);
  }
  return 0;
}
