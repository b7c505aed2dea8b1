// Emberwatch as players run it, measured from outside and side by side with
// an anchor: a Tk window with three count-downs ticking once a second, the
// least a desktop program showing what the bar shows can cost. In one run:
// how long after its exec each maps its window and shows its count-downs;
// with the game window shown and nothing changing, the CPU each uses over a
// minute (and the X server's), the RSS and PSS of each process tree and
// where each one's RSS goes; the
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
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DesktopWindows.h"
#include "LoopBench.h"
#include "ProcessTree.h"
#include "ReadFile.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace {

using bench::CpuMeter;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSettleSpan = 15s;
constexpr auto kIdleSpan = 60s;
constexpr auto kButtonSpan = 10s;
constexpr int kMoves = 100;
// A window counts as shown this long after its exec at the latest.
constexpr auto kStartBound = 30s;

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

// What the screen shows of `area` of `window` (its own coordinates, cut to
// the screen), as 0xRRGGBB; empty while the window is not viewable.
std::vector<unsigned long> ScreenPixels(Display* display, Window window, const os::RECT& area) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
    return {};
  }
  const Window root = DefaultRootWindow(display);
  int x = 0;
  int y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, root, area.left, area.top, &x, &y, &child);
  const os::RECT screen{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  const os::RECT shown = os::Intersect({x, y, x + area.Width(), y + area.Height()}, screen);
  if (shown.IsEmpty()) {
    return {};
  }
  XImage* image = XGetImage(display, root, shown.left, shown.top, static_cast<unsigned>(shown.Width()),
                            static_cast<unsigned>(shown.Height()), AllPlanes, ZPixmap);
  std::vector<unsigned long> pixels;
  if (image != nullptr) {
    for (int row = 0; row < image->height; ++row) {
      for (int column = 0; column < image->width; ++column) {
        pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
  }
  return pixels;
}

// Whether a few of the pixels are text of the kind `isText` tells.
bool ShowsText(const std::vector<unsigned long>& pixels, const std::function<bool(int, int, int)>& isText) {
  constexpr int kLeastTextPixels = 20;
  const auto count = std::count_if(pixels.begin(), pixels.end(), [&](unsigned long pixel) {
    return isText(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                  static_cast<int>(pixel & 0xFF));
  });
  return count >= kLeastTextPixels;
}

// The bar's count-downs: the row under the entries' titles, right of the
// logo, holds text in the entries' warm greys and oranges (the titles above
// are there from the first paint either way).
bool BarShowsCountdowns(Display* display, os::HWND bar) {
  const double scale = [&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, static_cast<Window>(bar), &attributes) != 0 ? attributes.width / 560.0 : 1.0;
  }();
  const auto at = [&](int length) { return static_cast<int>(length * scale); };
  const os::RECT countdownRow{at(90), at(100), at(560), at(120)};
  return ShowsText(ScreenPixels(display, static_cast<Window>(bar), countdownRow),
                   [](int red, int green, int blue) { return red > 0x90 && green > 0x60 && red > blue + 0x10; });
}

// The anchor's count-downs: black text on Tk's grey.
bool AnchorShowsCountdowns(Display* display, os::HWND anchor) {
  return ShowsText(ScreenPixels(display, static_cast<Window>(anchor), {0, 0, 560, 125}),
                   [](int red, int green, int blue) { return std::max({red, green, blue}) < 0x40; });
}

// How long after its exec a program mapped its window and showed its
// count-downs, in ms; nullopt for what did not happen within kStartBound.
struct StartTimes {
  std::optional<double> mapped;
  std::optional<double> shown;
};

StartTimes TimeStart(Clock::time_point exec, const std::function<os::HWND()>& findWindow,
                     const std::function<bool(Display*, os::HWND)>& showsCountdowns) {
  const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - exec).count(); };
  StartTimes times;
  const os::HWND window = findWindow();
  if (window == 0) {
    return times;
  }
  times.mapped = since();
  Display* display = XOpenDisplay(nullptr);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(exec + kStartBound - Clock::now());
  if (testing_support::WaitFor([&] { return showsCountdowns(display, window); }, left)) {
    times.shown = since();
  }
  XCloseDisplay(display);
  return times;
}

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

// Where a process's RSS goes, by kind of mapping, in MiB.
std::map<std::string, double> RssByKind(pid_t pid, std::map<std::string, double>* libraries = nullptr) {
  const std::string executable = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").string();
  const auto endsWith = [](const std::string& text, const char* end) { return text.ends_with(end); };
  std::map<std::string, double> kinds;
  for (const auto& [mapping, mib] : testing_support::RssByMapping(pid)) {
    std::string kind = "other files";
    if (mapping == executable) {
      kind = "the executable";
    } else if (mapping.find(".so") != std::string::npos) {
      kind = "shared libraries";
      if (libraries != nullptr) {
        (*libraries)[std::filesystem::path(mapping).filename().string()] += mib;
      }
    } else if (endsWith(mapping, ".ttf") || endsWith(mapping, ".ttc") || endsWith(mapping, ".otf") ||
               endsWith(mapping, ".pcf.gz") || endsWith(mapping, ".pfb")) {
      kind = "fonts";
    } else if (mapping == "[heap]") {
      kind = "heap";
    } else if (mapping.starts_with("/SYSV")) {
      kind = "shared segments (MIT-SHM)";
    } else if (mapping.starts_with("[")) {
      kind = "anonymous and stacks";
    }
    kinds[kind] += mib;
  }
  return kinds;
}

// Both programs' RSS by kind, and the program's by library, as measured together.
struct RssBreakdown {
  explicit RssBreakdown(pid_t program, pid_t anchor)
      : programKinds(RssByKind(program, &libraries)), anchorKinds(RssByKind(anchor)) {}
  std::map<std::string, double> libraries;
  std::map<std::string, double> programKinds;
  std::map<std::string, double> anchorKinds;
};

void PrintRssBreakdown(const RssBreakdown& breakdown) {
  const auto& [libraries, programKinds, anchorKinds] = breakdown;
  std::printf("RSS by kind (MiB, the main processes)\n");
  for (const char* kind : {"shared libraries", "the executable", "heap", "anonymous and stacks",
                           "shared segments (MIT-SHM)", "fonts", "other files"}) {
    const auto of = [&](const std::map<std::string, double>& kinds) {
      const auto found = kinds.find(kind);
      return found != kinds.end() ? found->second : 0.0;
    };
    std::printf("  %-26s%12.1f%12.1f\n", kind, of(programKinds), of(anchorKinds));
  }
  std::vector<std::pair<double, std::string>> largest;
  for (const auto& [name, mib] : libraries) {
    largest.emplace_back(mib, name);
  }
  std::sort(largest.rbegin(), largest.rend());
  constexpr std::size_t kLibrariesShown = 16;
  std::printf("emberwatch's largest libraries (MiB):");
  for (std::size_t i = 0; i < std::min(largest.size(), kLibrariesShown); ++i) {
    std::printf("%s %s %.2f", i % 4 == 0 ? "\n " : ",", largest[i].second.c_str(), largest[i].first);
  }
  std::printf("\n");
}

void PrintTimes(const char* what, const StartTimes& program, const StartTimes& anchor) {
  const auto print = [](const std::optional<double>& ms) {
    if (ms) {
      std::printf("%12.0f", *ms);
    } else {
      std::printf("%12s", "never");
    }
  };
  std::printf("%-28s", what);
  print(program.mapped);
  print(anchor.mapped);
  std::printf("\n%-28s", "count-downs shown (ms)");
  print(program.shown);
  print(anchor.shown);
  std::printf("\n");
}

}  // namespace

// The options: "--composited" runs xcompmgr beside openbox, "--program
// PATH" measures another build of the program (to compare two).
struct Options {
  bool isComposited = false;
  std::filesystem::path program = EMBERWATCH_BINARY;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--composited") {
      options.isComposited = true;
    } else if (argument == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: emberwatch_program_bench [--composited] [--program PATH]\n");
    return 2;
  }
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox, "1600x1000x24");
  testing_support::TrayerProcess trayer;
  testing_support::TempDir folder;
  std::optional<testing_support::ChildProcess> compositor;
  if (options->isComposited) {
    compositor.emplace(std::vector<std::string>{"xcompmgr"}, folder.Path() / "xcompmgr.log");
  }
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
  std::filesystem::copy_file(options->program, program);
  std::ofstream(folder.Path() / "countdowns.tcl") << kAnchorScript;
  testing_support::ChildProcess game({TEST_GAME_BINARY, "--geometry", "1200x700+150+100"}, folder.Path() / "game.log");
  const auto desktop = os::DesktopWindows::Open();
  const auto gameWindow = FindWindow(*desktop, L"Diablo IV Main Window Class", L"");
  if (!gameWindow) {
    std::fprintf(stderr, "the game window did not appear\n");
    return 1;
  }

  // One after the other, each from its exec, with the game already shown.
  os::HWND barWindow = 0;
  const auto programExec = Clock::now();
  testing_support::ChildProcess emberwatch({program.string()}, folder.Path() / "emberwatch.log");
  const StartTimes programStart = TimeStart(programExec, [&] { return barWindow = FindBar(*desktop); }, BarShowsCountdowns);
  os::HWND anchorWindow = 0;
  const auto anchorExec = Clock::now();
  testing_support::ChildProcess anchor({"wish", (folder.Path() / "countdowns.tcl").string()}, folder.Path() / "wish.log");
  const StartTimes anchorStart = TimeStart(
      anchorExec,
      [&] {
        testing_support::WaitFor(
            [&] {
              anchorWindow = desktop->FindWindow(L"", L"Countdowns");
              return anchorWindow != 0 && desktop->IsWindowVisible(anchorWindow);
            },
            kStartBound);
        return anchorWindow;
      },
      AnchorShowsCountdowns);
  if (barWindow == 0 || anchorWindow == 0) {
    std::fprintf(stderr, "did not appear:%s%s\n%s", barWindow != 0 ? "" : " the bar", anchorWindow != 0 ? "" : " the Tk window",
                 ReadFile(folder.Path() / "emberwatch.log").c_str());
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
  const RssBreakdown breakdown(emberwatch.Pid(), anchor.Pid());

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

  std::printf("%-28s%12s%12s%11s\n", "start, game shown", "emberwatch", "Tk anchor", "");
  PrintTimes("window mapped (ms)", programStart, anchorStart);
  std::printf("%-28s%12s%12s%11s\n", "bar idle, game shown", "emberwatch", "Tk anchor", "ratio");
  PrintRow("CPU (% of one core)", idleCpu[0], idleCpu[1], "%12.3f");
  PrintRow("RSS of the tree (MiB)", rss[0], rss[1], "%12.1f");
  PrintRow("PSS of the tree (MiB)", pss[0], pss[1], "%12.1f");
  std::printf("emberwatch's child processes: %zu\n", children);
  PrintRssBreakdown(breakdown);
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
