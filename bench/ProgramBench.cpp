// Emberwatch as players run it, measured from outside and side by side with
// an anchor: a Tk window with three count-downs ticking once a second, the
// least a desktop program showing what the bar shows can cost. In one run:
// with the game window shown and nothing changing, the CPU each uses over a
// minute (and the X server's), the RSS and PSS of each process tree; the
// CPU of the program and of the X server while the left button is held
// inside the game's client area (the player playing); then how long the bar
// takes to follow the game window, over 100 moves. Runs everything on a
// private Xvfb with openbox and trayer, against the local services.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DesktopWindows.h"
#include "ProcessTree.h"
#include "ReadFile.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettleSpan = 15s;
constexpr auto kIdleSpan = 60s;
constexpr auto kButtonSpan = 10s;
constexpr int kMoves = 100;

using testing_support::ReadFile;

// Three labels counting down once a second, as the bar's entries do.
constexpr const char* kAnchorScript = R"tcl(
wm title . "Countdowns"
wm geometry . 560x125+150+860
set left {3725 7322 10919}
foreach i {0 1 2} {
  label .t$i -font {Helvetica 15} -width 8
  pack .t$i -side left -padx 20
}
proc tick {} {
  global left
  foreach i {0 1 2} {
    set s [lindex $left $i]
    .t$i configure -text [format "%02d:%02d:%02d" [expr {$s / 3600}] [expr {$s / 60 % 60}] [expr {$s % 60}]]
    lset left $i [expr {$s > 0 ? $s - 1 : 0}]
  }
  after 1000 tick
}
tick
)tcl";

std::optional<os::HWND> FindWindow(os::DesktopWindows& desktop, const std::wstring& className,
                                   const std::wstring& title) {
  os::HWND found = 0;
  testing_support::WaitFor([&] { return (found = desktop.FindWindow(className, title)) != 0; }, 20s);
  return found != 0 ? std::optional(found) : std::nullopt;
}

// The bar: the shown window of ours that is 560 pixels wide, managed by the
// window manager or placed by the program alone (then a child of the root).
os::HWND FindBar(os::DesktopWindows& desktop) {
  Display* display = XOpenDisplay(nullptr);
  const auto candidates = [&] {
    std::vector<os::HWND> windows = desktop.EnumTopLevelWindows();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
      windows.insert(windows.end(), children, children + count);
      XFree(children);
    }
    return windows;
  };
  os::HWND bar = 0;
  testing_support::WaitFor(
      [&] {
        for (const os::HWND hwnd : candidates()) {
          os::RECT rect;
          if (desktop.GetClassName(hwnd) == L"SOUIHOST" && desktop.IsWindowVisible(hwnd) &&
              desktop.GetWindowRect(hwnd, rect) && rect.Width() == 560) {
            bar = hwnd;
          }
        }
        return bar != 0;
      },
      30s);
  XCloseDisplay(display);
  return bar;
}

// The CPU that processes use over a span, in percent of one core.
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> trees) : trees_(std::move(trees)), start_(Clock::now()) {
    for (const pid_t pid : trees_) {
      before_.push_back(testing_support::TreeRunSeconds(pid));
    }
  }
  std::vector<double> Percent() const {
    const double span = std::chrono::duration<double>(Clock::now() - start_).count();
    std::vector<double> percent;
    for (std::size_t i = 0; i < trees_.size(); ++i) {
      percent.push_back((testing_support::TreeRunSeconds(trees_[i]) - before_[i]) / span * 100);
    }
    return percent;
  }

 private:
  std::vector<pid_t> trees_;
  std::vector<double> before_;
  Clock::time_point start_;
};

void PrintRow(const char* what, double program, double anchor, const char* format) {
  std::printf("%-28s", what);
  std::printf(format, program);
  std::printf(format, anchor);
  std::printf("%10.2fx\n", anchor > 0 ? program / anchor : 0.0);
}

// Where the server puts `window` when it next moves it away from `from`,
// nullopt when it does not before the deadline. Its own notice tells the
// moment, where polling its place would add the polling's delay.
std::optional<os::POINT> WaitForMove(Display* display, Window window, os::POINT from, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const os::POINT at{event.xconfigure.x, event.xconfigure.y};
      if (event.type == ConfigureNotify && event.xconfigure.window == window && at != from) {
        return at;
      }
    }
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0) + 1));
  }
  return std::nullopt;
}

// The bar's delay in following the game window, one per move, sorted: from
// the moment the server has the game's move to the one it moves the bar.
std::vector<double> MeasureFollowing(os::HWND gameWindow, os::HWND barWindow) {
  Display* display = XOpenDisplay(nullptr);
  const auto bar = static_cast<Window>(barWindow);
  XSelectInput(display, bar, StructureNotifyMask);
  os::POINT barAt;
  Window root = None;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(display, bar, &root, &barAt.x, &barAt.y, &width, &height, &border, &depth);
  std::vector<double> delays;
  for (int i = 0; i < kMoves; ++i) {
    const int x = 150 + (i % 2 == 0 ? 40 : 0);
    XMoveWindow(display, gameWindow, x, 100 + i % 3);
    XSync(display, False);
    const auto moved = Clock::now();
    barAt = WaitForMove(display, bar, barAt, moved + 2s).value_or(barAt);
    delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - moved).count());
  }
  XCloseDisplay(display);
  std::sort(delays.begin(), delays.end());
  return delays;
}

}  // namespace

int main() {
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox, "1600x1000x24");
  testing_support::TrayerProcess trayer;
  testing_support::TempDir folder;
  testing_support::ServicesProcess services(EMBERWATCH_SERVICES_BINARY, folder.Path());
  if (!server.IsRunning() || !services.IsServing()) {
    std::fprintf(stderr, "cannot start Xvfb or the services\n");
    return 1;
  }
  const std::pair<const char*, std::string> settings[] = {
      {"EMBERWATCH_API_HOST", services.ApiHost()},
      {"EMBERWATCH_DOWNLOAD_HOST", services.DownloadHost()},
      {"EMBERWATCH_HOME_HOST", services.HomeHost()},
      {"EMBERWATCH_TRACKING_ADDR", "127.0.0.1"},
      {"EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services.DatagramPort())},
      {"EMBERWATCH_CA_FILE", (folder.Path() / "ca.pem").string()},
      {"XDG_RUNTIME_DIR", folder.Path().string()},
  };
  for (const auto& [name, value] : settings) {
    setenv(name, value.c_str(), 1);
  }
  const std::filesystem::path program = folder.Path() / "emberwatch";
  std::filesystem::copy_file(EMBERWATCH_BINARY, program);
  std::ofstream(folder.Path() / "countdowns.tcl") << kAnchorScript;
  testing_support::ChildProcess game({TEST_GAME_BINARY, "--geometry", "1200x700+150+100"}, folder.Path() / "game.log");
  testing_support::ChildProcess emberwatch({program.string()}, folder.Path() / "emberwatch.log");
  testing_support::ChildProcess anchor({"wish", (folder.Path() / "countdowns.tcl").string()}, folder.Path() / "wish.log");

  const auto desktop = os::DesktopWindows::Open();
  const auto gameWindow = FindWindow(*desktop, L"Diablo IV Main Window Class", L"");
  const os::HWND barWindow = FindBar(*desktop);
  const auto anchorWindow = FindWindow(*desktop, L"", L"Countdowns");
  if (!gameWindow || barWindow == 0 || !anchorWindow) {
    std::fprintf(stderr, "did not appear:%s%s%s\n%s", gameWindow ? "" : " the game window", barWindow != 0 ? "" : " the bar",
                 anchorWindow ? "" : " the Tk window", ReadFile(folder.Path() / "emberwatch.log").c_str());
    return 1;
  }
  // Let start-up (first poll, reports) settle before measuring.
  std::this_thread::sleep_for(kSettleSpan);

  const CpuMeter idle({emberwatch.Pid(), anchor.Pid(), server.ServerPid()});
  std::this_thread::sleep_for(kIdleSpan);
  const std::vector<double> idleCpu = idle.Percent();
  const double rss[] = {testing_support::TreeRssMiB(emberwatch.Pid()), testing_support::TreeRssMiB(anchor.Pid())};
  const double pss[] = {testing_support::TreePssMiB(emberwatch.Pid()), testing_support::TreePssMiB(anchor.Pid())};
  const std::size_t children = testing_support::Descendants(emberwatch.Pid()).size();

  // The player plays: the left button held inside the game's client area.
  os::RECT gameRect;
  desktop->GetWindowRect(*gameWindow, gameRect);
  const std::string centre = std::to_string(gameRect.left + gameRect.Width() / 2) + " " +
                             std::to_string(gameRect.top + gameRect.Height() / 2);
  std::optional<CpuMeter> held;
  if (std::system(("xdotool mousemove " + centre + " mousedown 1").c_str()) == 0) {
    held.emplace(std::vector<pid_t>{emberwatch.Pid(), server.ServerPid()});
    std::this_thread::sleep_for(kButtonSpan);
  }
  const std::vector<double> heldCpu = held ? held->Percent() : std::vector<double>{};
  std::system("xdotool mouseup 1");

  const std::vector<double> delays = MeasureFollowing(*gameWindow, barWindow);

  std::printf("%-28s%12s%12s%11s\n", "bar idle, game shown", "emberwatch", "Tk anchor", "ratio");
  PrintRow("CPU (% of one core)", idleCpu[0], idleCpu[1], "%12.3f");
  PrintRow("RSS of the tree (MiB)", rss[0], rss[1], "%12.1f");
  PrintRow("PSS of the tree (MiB)", pss[0], pss[1], "%12.1f");
  std::printf("emberwatch's child processes: %zu\n", children);
  std::printf("X server CPU meanwhile (both clients): %.3f %% of one core\n", idleCpu[2]);
  if (!heldCpu.empty()) {
    std::printf("left button held in the game for %lld s: emberwatch %.3f %%, X server %.3f %% of one core\n",
                static_cast<long long>(kButtonSpan.count()), heldCpu[0], heldCpu[1]);
  }
  if (!delays.empty()) {
    std::printf("bar follows a game-window move: median %.1f ms, worst %.1f ms (%zu moves)\n",
                delays[delays.size() / 2], delays.back(), delays.size());
  }
  return 0;
}
