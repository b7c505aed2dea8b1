#include "ProgramHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "Environment.h"
#include "ExecArguments.h"
#include "ReadFile.h"
#include "WaitFor.h"
#include "X11ErrorTrap.h"
#include "X11WindowTree.h"

extern char** environ;

namespace app {

namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

constexpr const wchar_t* kHostClass = L"SOUIHOST";
constexpr const wchar_t* kMainWindowTitle = L"Emberwatch";
constexpr const wchar_t* kTipTitle = L"tip";
constexpr const wchar_t* kTrayIconTitle = L"Emberwatch";
constexpr os::SIZE kBarSize{560, 125};
constexpr os::SIZE kSettingsDialogSize{250, 309};
constexpr os::SIZE kUpdateDialogSize{922, 230};
constexpr int kMenuWidth = 125;
// The main window's btn_min: at 841, 8 in the caption, inside the frame's
// 17-pixel padding, 16 x 16.
constexpr os::POINT kMinimiseButtonCentre{17 + 841 + 8, 17 + 8 + 8};
constexpr auto kStopGrace = 5s;
constexpr auto kToolDeadline = 10s;
// How long a program window may take to show (a page dialog with its page).
constexpr auto kWindowDeadline = 10s;
// How long a window may take to answer a click before it is clicked again.
constexpr auto kClickAnswer = 1s;
constexpr int kMaxStoredEvents = 10000;
constexpr std::string_view kGameWindowLine = "window 0x";
// Red above this is a page's text, not the dialog's dark page area, which
// starts below the caption and a margin.
constexpr std::uint32_t kBrightRed = 0xC0;
constexpr int kCaptionHeight = 42;
constexpr int kPageMarginTop = 4;
constexpr int kTitleBand = 40;
// How densely the screen beside the bar's entries is sampled, and how far
// in from a game's right edge the game shows only itself.
constexpr int kSampleStepX = 13;
constexpr int kSampleStepY = 7;
constexpr int kGameEdgeInset = 5;
constexpr std::uint32_t kBlack = 0x000000;
// What the Wine game records, a line each.
constexpr std::string_view kClickLine = "click ";
constexpr std::string_view kKeyLine = "key 0x";
// Wine starts its services in a new prefix before it shows the window.
constexpr auto kGameStartDeadline = 30s;
constexpr std::string_view kReportSection = "[report]";
constexpr std::string_view kSettingsSection = "[emberwatch]";

using testing_support::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A folder that cannot be made shows up as a harness that is not ready.
std::filesystem::path MadeFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// The key of a "key=value" line; empty for other lines.
std::string KeyOf(const std::string& line) {
  const std::size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

bool IsSectionLine(const std::string& line) { return !line.empty() && line.front() == '['; }

}  // namespace

ProgramHarness::Child::Child(std::vector<std::string> arguments, std::filesystem::path log,
                             std::vector<std::string> environment)
    : log_(std::move(log)) {
  const std::vector<char*> argv = os::ExecArguments(arguments);
  const std::vector<char*> envp = os::ExecArguments(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environment.empty() ? environ : envp.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramHarness::Child::~Child() { Stop(); }

int ProgramHarness::Child::WaitForExit(std::chrono::milliseconds deadline) {
  int status = 0;
  if (pid_ <= 0 || !WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, deadline)) {
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ProgramHarness::Child::Stop() {
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  if (WaitForExit(kStopGrace) == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

void ProgramHarness::Child::Signal(int number) {
  if (pid_ > 0) {
    kill(pid_, number);
  }
}

std::string ProgramHarness::Child::Output() const { return ReadFile(log_); }

ProgramHarness::ProgramHarness() : ProgramHarness(Desktop{}) {}

ProgramHarness::ProgramHarness(const Desktop& desktop)
    : desktopKind_(desktop),
      desktop_(desktop.windowManager, desktop.screen),
      probe_(desktop_.IsRunning() ? XOpenDisplay(desktop_.Display().c_str()) : nullptr),
      windows_(desktop_.IsRunning() ? os::DesktopWindows::Open() : nullptr),
      compositor_(desktop.isComposited && !testing_support::XvfbServer::Composites(desktop.windowManager)
                      ? std::make_unique<Child>(std::vector<std::string>{"xcompmgr"}, temp_ / "xcompmgr.log")
                      : nullptr),
      services_(EMBERWATCH_SERVICES_BINARY, MadeFolder(temp_ / "services")),
      program_(MadeFolder(temp_ / "program") / "emberwatch") {
  std::error_code error;
  std::filesystem::copy_file(EMBERWATCH_BINARY, program_, error);
  // The runtime folder holds the instance lock; XDG wants it private.
  std::filesystem::permissions(MadeFolder(temp_ / "runtime"), std::filesystem::perms::owner_all, error);
}

ProgramHarness::~ProgramHarness() {
  if (probe_ != nullptr) {
    XCloseDisplay(probe_);
  }
}

bool ProgramHarness::IsStackedAbove(os::HWND above, os::HWND below) {
  const os::HWND aboveTop = os::TopLevelOf(probe_, above);
  const os::HWND belowTop = os::TopLevelOf(probe_, below);
  const std::vector<os::HWND> children = ChildrenOf(DefaultRootWindow(probe_));  // bottom to top
  const auto at = [&](os::HWND hwnd) { return std::find(children.begin(), children.end(), hwnd); };
  return at(aboveTop) != children.end() && at(belowTop) != children.end() && at(aboveTop) > at(belowTop);
}

void ProgramHarness::FreezeDesktop(bool isFrozen) { kill(desktop_.ServerPid(), isFrozen ? SIGSTOP : SIGCONT); }

bool ProgramHarness::IsReady() {
  return IsDesktopReady() && services_.IsServing() && std::filesystem::exists(program_);
}

bool ProgramHarness::IsDesktopReady() {
  if (probe_ == nullptr || windows_ == nullptr || !trayer_.IsRunning()) {
    return false;
  }
  return desktopKind_.isComposited ? WaitFor([this] { return IsCompositing(); }) : !IsCompositing();
}

bool ProgramHarness::IsCompositing() {
  return XGetSelectionOwner(probe_, XInternAtom(probe_, "_NET_WM_CM_S0", False)) != None;
}

std::vector<std::string> ProgramHarness::ProgramEnvironment() const {
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"EMBERWATCH_API_HOST", services_.ApiHost()},
      {"EMBERWATCH_DOWNLOAD_HOST", services_.DownloadHost()},
      {"EMBERWATCH_HOME_HOST", services_.HomeHost()},
      {"EMBERWATCH_EVENT_PAGE_HOST", services_.EventPageHost()},
      {"EMBERWATCH_ALTAR_PAGE_HOST", services_.AltarPageHost()},
      {"EMBERWATCH_TRACKING_ADDR", "127.0.0.1"},
      {"EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services_.DatagramPort())},
      {"EMBERWATCH_TRACKING_HTTPS_PORT", std::to_string(services_.TrackingHttpsPort())},
      {"EMBERWATCH_CA_FILE", (services_.DataDir() / "ca.pem").string()},
      {"XDG_RUNTIME_DIR", (temp_ / "runtime").string()},
      {"XDG_CONFIG_HOME", (temp_ / "config").string()},
      {"XDG_STATE_HOME", (temp_ / "state").string()},
      {"XDG_CACHE_HOME", (temp_ / "cache").string()},
  };
  std::vector<std::string> environment;
  // Nothing of the caller's own settings leaks in.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool isOurs =
        std::any_of(settings.begin(), settings.end(), [name](const auto& s) { return s.first == name; });
    if (!isOurs && !name.starts_with("EMBERWATCH_")) {
      environment.emplace_back(text);
    }
  }
  for (const auto& [name, value] : settings) {
    environment.push_back(name + "=" + value);
  }
  return environment;
}

ProgramHarness::Child& ProgramHarness::StartProgram(const std::vector<std::string>& settings) {
  const std::filesystem::path log = temp_ / ("program-" + std::to_string(programs_.size() + 1) + ".log");
  std::vector<std::string> environment = ProgramEnvironment();
  // A setting given here replaces the harness's own of the same name.
  for (const std::string& setting : settings) {
    const std::string prefix = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  programs_.push_back(std::make_unique<Child>(std::vector<std::string>{program_.string()}, log, std::move(environment)));
  return *programs_.back();
}

std::string ProgramHarness::ProgramOutput() const {
  return programs_.empty() ? std::string() : programs_.front()->Output();
}

os::HWND ProgramHarness::StartGame(const std::string& geometry, Game kind) {
  const std::string name = "game-" + std::to_string(++gamesStarted_);
  const bool isFullscreen = geometry == kFullscreen;
  RunningGame game;
  // Each game says which X window it shows in a line of its own: the stand-in
  // on its output, the Wine game in its record.
  std::filesystem::path announcement = temp_ / (name + ".log");
  if (kind == Game::kStandIn || kind == Game::kOther) {
    std::vector<std::string> command{TEST_GAME_BINARY, "--geometry", geometry};
    if (isFullscreen) {
      command = {TEST_GAME_BINARY, "--fullscreen"};
    }
    if (kind == Game::kOther) {
      command.insert(command.end(), {"--class", "Another Program"});
    }
    game.child = std::make_unique<Child>(command, announcement);
  } else {
    if (!wine_) {
      wine_ = std::make_unique<testing_support::WinePrefix>(WINE_PREFIX);
    }
    game.record = temp_ / (name + ".record");
    std::vector<std::string> command{"wine", WINE_GAME_BINARY, "Z:" + game.record.string()};
    if (!isFullscreen) {
      command.push_back(geometry);
    }
    game.child = std::make_unique<Child>(command, announcement, testing_support::EnvironmentWith(wine_->Environment()));
    announcement = game.record;
  }
  std::string output;
  const bool isMapped = WaitFor([&] {
    output = ReadFile(announcement);
    return output.find(kGameWindowLine) != std::string::npos && output.back() == '\n';
  }, kGameStartDeadline);
  if (!isMapped) {
    return 0;
  }
  const os::HWND window =
      std::strtoull(output.c_str() + output.find(kGameWindowLine) + kGameWindowLine.size(), nullptr, 16);
  games_[window] = std::move(game);
  return window;
}

void ProgramHarness::CloseGame(os::HWND game) { games_.erase(game); }

std::vector<std::string> ProgramHarness::RecordOf(os::HWND game, std::string_view kind) {
  std::vector<std::string> entries;
  const auto found = games_.find(game);
  for (const std::string& line : Lines(found != games_.end() ? ReadFile(found->second.record) : std::string())) {
    if (line.starts_with(kind)) {
      entries.push_back(line.substr(kind.size()));
    }
  }
  return entries;
}

std::vector<os::HWND> ProgramHarness::ChildrenOf(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(probe_, static_cast<::Window>(hwnd), &root, &parent, &children, &count) == 0) {
    return {};
  }
  std::vector<os::HWND> windows(children, children + count);
  XFree(children);
  return windows;
}

// Managed windows (whose frames are the root's children) and unmanaged or
// withdrawn ones (the root's children themselves).
std::vector<os::HWND> ProgramHarness::TopLevelWindows() {
  std::vector<os::HWND> windows = Windows().EnumTopLevelWindows();
  const std::vector<os::HWND> rootChildren = ChildrenOf(DefaultRootWindow(probe_));
  windows.insert(windows.end(), rootChildren.begin(), rootChildren.end());
  return windows;
}

bool ProgramHarness::HasProperty(os::HWND hwnd, const char* name) {
  os::X11ErrorTrap trap(probe_);
  int count = 0;
  Atom* properties = XListProperties(probe_, static_cast<::Window>(hwnd), &count);
  const Atom wanted = XInternAtom(probe_, name, False);
  const bool found = properties != nullptr && std::find(properties, properties + count, wanted) != properties + count;
  if (properties != nullptr) {
    XFree(properties);
  }
  return found;
}

// A size of 0 matches any; the tray icon (an embedded window) never matches.
os::HWND ProgramHarness::FindProgramWindow(const std::wstring& title, os::SIZE clientSize, Shown shown) {
  for (const os::HWND hwnd : TopLevelWindows()) {
    if (Windows().GetClassName(hwnd) != kHostClass || Windows().GetWindowText(hwnd) != title ||
        HasProperty(hwnd, "_XEMBED_INFO")) {
      continue;
    }
    const os::RECT area = ClientArea(hwnd);
    const bool hasSize =
        (clientSize.cx == 0 || area.Width() == clientSize.cx) && (clientSize.cy == 0 || area.Height() == clientSize.cy);
    if (hasSize && (shown == Shown::kOrNot || Windows().IsWindowVisible(hwnd))) {
      return hwnd;
    }
  }
  return 0;
}

bool ProgramHarness::SetXftDpi(int dpi) {
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  return XSync(probe_, False) != 0;
}

os::SIZE ProgramHarness::Scaled(os::SIZE size) const {
  // Every layout pixel fits: rounded up.
  const auto side = [this](int length) { return (length * scale_ + 99) / 100; };
  return {side(size.cx), side(size.cy)};
}

std::string ProgramHarness::Setting(const std::string& key) const {
  bool isInSettings = false;
  for (const std::string& line : Lines(ReadFile(ConfigFile()))) {
    if (IsSectionLine(line)) {
      isInSettings = line == kSettingsSection;
    } else if (isInSettings && KeyOf(line) == key) {
      return line.substr(line.find('=') + 1);
    }
  }
  return {};
}

os::HWND ProgramHarness::MainWindow() { return FindProgramWindow(kMainWindowTitle, {}, Shown::kOrNot); }

os::HWND ProgramHarness::Bar() { return FindProgramWindow(L"", Scaled(kBarSize), Shown::kOrNot); }

os::HWND ProgramHarness::SettingsDialog() {
  return FindProgramWindow(L"", Scaled(kSettingsDialogSize), Shown::kOrNot);
}

os::HWND ProgramHarness::ShownProgramWindow(os::SIZE clientSize) {
  return FindProgramWindow(L"", clientSize, Shown::kOnly);
}

os::HWND ProgramHarness::WaitForShownProgramWindow(os::SIZE clientSize) {
  os::HWND shown = 0;
  WaitFor([&] { return (shown = ShownProgramWindow(clientSize)) != 0; }, kWindowDeadline);
  return shown;
}

os::HWND ProgramHarness::UpdateDialog() { return FindProgramWindow(kMainWindowTitle, kUpdateDialogSize, Shown::kOnly); }

os::HWND ProgramHarness::VisibleTip() { return FindProgramWindow(kTipTitle, {}, Shown::kOnly); }

os::HWND ProgramHarness::VisibleMenu() { return FindProgramWindow(L"", {kMenuWidth, 0}, Shown::kOnly); }

os::HWND ProgramHarness::TrayIcon() {
  const os::HWND panel = Windows().FindWindow(L"trayer", L"panel");
  const os::RECT panelArea = ClientArea(panel);
  std::vector<os::HWND> pending = panel != 0 ? ChildrenOf(panel) : std::vector<os::HWND>{};
  while (!pending.empty()) {
    const os::HWND hwnd = pending.back();
    pending.pop_back();
    if (Windows().GetWindowText(hwnd) == kTrayIconTitle && Windows().IsWindowVisible(hwnd)) {
      // trayer shows a new icon first and then grows its panel around it.
      const os::RECT area = ClientArea(hwnd);
      return !area.IsEmpty() && os::Intersect(area, panelArea) == area ? hwnd : 0;
    }
    const std::vector<os::HWND> children = ChildrenOf(hwnd);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return 0;
}

os::RECT ProgramHarness::ClientArea(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  ::Window child = None;
  const auto window = static_cast<::Window>(hwnd);
  if (XGetWindowAttributes(probe_, window, &attributes) == 0 ||
      XTranslateCoordinates(probe_, window, DefaultRootWindow(probe_), 0, 0, &x, &y, &child) == 0 || trap.HasFailed()) {
    return {};
  }
  return {x, y, x + attributes.width, y + attributes.height};
}

ProgramHarness::FrameExtents ProgramHarness::FrameOf(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  FrameExtents frame;
  if (XGetWindowProperty(probe_, static_cast<::Window>(hwnd), XInternAtom(probe_, "_NET_FRAME_EXTENTS", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      format == 32 && count == 4) {
    const auto* sides = reinterpret_cast<const long*>(data);
    frame = {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
             static_cast<int>(sides[3])};
  }
  if (data != nullptr) {
    XFree(data);
  }
  return frame;
}

os::POINT ProgramHarness::ExpectedBarCorner(os::HWND game) {
  const os::RECT client = ClientArea(game);
  const FrameExtents frame = FrameOf(game);
  const int frameLeft = client.left - frame.left;
  const int frameBottom = client.bottom + frame.bottom;
  const int border = (frame.left + frame.right) / 2;
  return {frameLeft + border, frameBottom - border - client.Height()};
}

os::SIZE ProgramHarness::ScreenSize() {
  const int screen = DefaultScreen(probe_);
  return {DisplayWidth(probe_, screen), DisplayHeight(probe_, screen)};
}

bool ProgramHarness::Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Child tool(command, temp_ / "xdotool.log");
  return tool.WaitForExit(kToolDeadline) == 0;
}

bool ProgramHarness::MovePointer(os::POINT point) {
  return Xdotool({"mousemove", std::to_string(point.x), std::to_string(point.y)});
}

bool ProgramHarness::Click(os::POINT point, int button) {
  return Xdotool({"mousemove", std::to_string(point.x), std::to_string(point.y), "click", std::to_string(button)});
}

bool ProgramHarness::ClickBar(os::POINT point) {
  const os::RECT bar = ClientArea(Bar());
  const os::SIZE offset = Scaled({point.x, point.y});
  return Click({bar.left + offset.cx, bar.top + offset.cy});
}

bool ProgramHarness::ShowsTheBarOver(os::HWND game) {
  const os::RECT bar = ClientArea(Bar());
  const auto screenAt = [this](os::POINT point) {
    const Picture pixel = Capture({point.x, point.y, point.x + 1, point.y + 1});
    return pixel.pixels.empty() ? kBlack : pixel.pixels.front();
  };
  const os::POINT logo{bar.left + kLogoCentre.x, bar.top + kLogoCentre.y};
  if (screenAt(logo) == screenAt(GameOnlyAt(game, logo.y))) {
    return false;
  }
  for (int y = bar.top + kBesideEntries.top; y < bar.top + kBesideEntries.bottom; y += kSampleStepY) {
    const std::uint32_t row = screenAt(GameOnlyAt(game, y));
    for (int x = bar.left + kBesideEntries.left; x < bar.left + kBesideEntries.right; x += kSampleStepX) {
      if (row == kBlack || screenAt({x, y}) != row) {
        return false;
      }
    }
  }
  return true;
}

os::POINT ProgramHarness::GameOnlyAt(os::HWND game, int y) { return {ClientArea(game).right - kGameEdgeInset, y}; }

bool ProgramHarness::TakesClicksAt(os::HWND hwnd, os::POINT point) {
  os::X11ErrorTrap trap(probe_);
  const os::RECT area = ClientArea(hwnd);
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(probe_, static_cast<::Window>(hwnd), ShapeInput, &count, &ordering);
  bool isInside = false;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    isInside = isInside || os::RECT{r.x, r.y, r.x + r.width, r.y + r.height}.Contains(
                               {point.x - area.left, point.y - area.top});
  }
  if (rectangles != nullptr) {
    XFree(rectangles);
  }
  return isInside && !trap.HasFailed();
}

bool ProgramHarness::IsCentredInWorkArea(os::HWND hwnd) {
  const os::RECT area = ClientArea(hwnd);
  os::RECT work;
  return !area.IsEmpty() && Windows().GetWorkArea(hwnd, work) &&
         area.left == work.left + (work.Width() - area.Width()) / 2 &&
         area.top == work.top + (work.Height() - area.Height()) / 2;
}

bool ProgramHarness::MinimiseMainWindow() {
  // The button is looked for where the window is once it is placed: a
  // window manager may first show it elsewhere (i3 floats it as if it had a
  // title bar) until the program has moved it back to the middle. A click
  // that comes before the window has painted its button (and, with no
  // compositor, been cut to it) is lost: click again until it hides. The
  // window is looked for at each try: while a manager frames it, it is
  // neither in the manager's lists nor a child of the root.
  return WaitFor([&] {
    const os::HWND main = MainWindow();
    const os::RECT area = ClientArea(main);
    const os::SIZE centre = Scaled({kMinimiseButtonCentre.x, kMinimiseButtonCentre.y});
    const os::POINT button{area.left + centre.cx, area.top + centre.cy};
    return main != 0 && IsCentredInWorkArea(main) && TakesClicksAt(main, button) && Click(button) &&
           WaitFor([&] { return !Windows().IsWindowVisible(main); }, kClickAnswer);
  });
}

bool ProgramHarness::MakeFullscreen(os::HWND hwnd) {
  constexpr long kAddState = 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<::Window>(hwnd);
  event.xclient.message_type = XInternAtom(probe_, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kAddState;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(probe_, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(probe_, DefaultRootWindow(probe_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(probe_, False);
  const os::SIZE screen = ScreenSize();
  return WaitFor([&] { return ClientArea(hwnd) == os::RECT{0, 0, screen.cx, screen.cy}; });
}

os::HWND ProgramHarness::OwnerOf(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  ::Window owner = None;
  return XGetTransientForHint(probe_, static_cast<::Window>(hwnd), &owner) != 0 ? owner : 0;
}

bool ProgramHarness::WatchKeys(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  XSelectInput(probe_, static_cast<::Window>(hwnd), KeyPressMask);
  XSync(probe_, False);
  return !trap.HasFailed();
}

bool ProgramHarness::SawKeyOn(os::HWND hwnd, const char* key) {
  XSync(probe_, False);
  const KeyCode code = XKeysymToKeycode(probe_, XStringToKeysym(key));
  XEvent event;
  bool isSeen = false;
  while (XCheckTypedWindowEvent(probe_, static_cast<::Window>(hwnd), KeyPress, &event) != 0) {
    isSeen = isSeen || event.xkey.keycode == code;
  }
  return isSeen;
}

bool ProgramHarness::WatchClicks(os::HWND hwnd) {
  if (IsRecording(hwnd)) {
    games_[hwnd].clicksSeen = RecordOf(hwnd, kClickLine).size();
    return true;
  }
  os::X11ErrorTrap trap(probe_);
  XSelectInput(probe_, static_cast<::Window>(hwnd), ButtonPressMask);
  XSync(probe_, False);
  return !trap.HasFailed();
}

std::vector<os::POINT> ProgramHarness::TakeClicks(os::HWND hwnd) {
  std::vector<os::POINT> clicks;
  if (IsRecording(hwnd)) {
    const std::vector<std::string> recorded = RecordOf(hwnd, kClickLine);
    for (std::size_t i = games_[hwnd].clicksSeen; i < recorded.size(); ++i) {
      os::POINT point;
      std::istringstream(recorded[i]) >> point.x >> point.y;
      clicks.push_back(point);
    }
    games_[hwnd].clicksSeen = recorded.size();
    return clicks;
  }
  XEvent event;
  while (XCheckTypedWindowEvent(probe_, static_cast<::Window>(hwnd), ButtonPress, &event) != 0) {
    clicks.push_back({event.xbutton.x, event.xbutton.y});
  }
  return clicks;
}

bool ProgramHarness::WaitForClickOn(os::HWND hwnd) {
  return WaitFor([&] { return !TakeClicks(hwnd).empty(); }, kToolDeadline);
}

std::optional<std::vector<os::POINT>> ProgramHarness::WaitForClickAt(os::HWND hwnd, os::POINT point) {
  std::vector<os::POINT> before;
  bool hasCome = false;
  WaitFor([&] {
    for (const os::POINT click : TakeClicks(hwnd)) {
      hasCome = hasCome || click == point;
      if (!hasCome) {
        before.push_back(click);
      }
    }
    return hasCome;
  }, kToolDeadline);
  return hasCome ? std::optional(before) : std::nullopt;
}

bool ProgramHarness::IsRecording(os::HWND hwnd) {
  const auto found = games_.find(hwnd);
  return found != games_.end() && !found->second.record.empty();
}

std::vector<int> ProgramHarness::KeysOf(os::HWND wineGame) {
  std::vector<int> keys;
  for (const std::string& key : RecordOf(wineGame, kKeyLine)) {
    keys.push_back(static_cast<int>(std::strtol(key.c_str(), nullptr, 16)));
  }
  return keys;
}

bool ProgramHarness::PressKeys(const std::string& keys) { return Xdotool({"key", keys}); }

bool ProgramHarness::BypassCompositor(os::HWND hwnd) {
  os::X11ErrorTrap trap(probe_);
  const long bypass = 1;
  XChangeProperty(probe_, static_cast<::Window>(hwnd), XInternAtom(probe_, "_NET_WM_BYPASS_COMPOSITOR", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&bypass), 1);
  XSync(probe_, False);
  return !trap.HasFailed();
}

int ProgramHarness::CountEvents(const std::string& eventId) {
  if (!events_) {
    std::string error;
    events_ = services::EventStore::Open(services_.DataDir() / services::EventStore::kFileName, error);
    if (!events_) {
      return 0;
    }
  }
  const std::string field = "\"x_event_id\":\"" + eventId + "\"";
  const std::vector<services::StoredEvent> stored = events_->Latest(kMaxStoredEvents);
  return static_cast<int>(std::count_if(stored.begin(), stored.end(), [&field](const services::StoredEvent& event) {
    return event.body.find(field) != std::string::npos;
  }));
}

std::filesystem::path ProgramHarness::ConfigFile() const { return program_.parent_path() / "config.ini"; }

std::vector<std::string> ProgramHarness::ReportedDayKeys() const {
  std::vector<std::string> keys;
  bool isInReport = false;
  for (const std::string& line : Lines(ReadFile(ConfigFile()))) {
    if (IsSectionLine(line)) {
      isInReport = line == kReportSection;
    } else if (isInReport && !KeyOf(line).empty()) {
      keys.push_back(KeyOf(line));
    }
  }
  return keys;
}

bool ProgramHarness::ForgetReport(const std::string& dayKey) {
  std::string kept;
  bool isInReport = false;
  bool isForgotten = false;
  for (const std::string& line : Lines(ReadFile(ConfigFile()))) {
    if (IsSectionLine(line)) {
      isInReport = line == kReportSection;
    } else if (isInReport && KeyOf(line) == dayKey) {
      isForgotten = true;
      continue;
    }
    kept += line + "\n";
  }
  const std::filesystem::path edited = ConfigFile().string() + ".edited";
  std::ofstream(edited, std::ios::binary) << kept;
  std::error_code error;
  std::filesystem::rename(edited, ConfigFile(), error);
  return isForgotten && !error;
}

bool ProgramHarness::ShowsPagePainted(os::HWND page) {
  const os::RECT area = ClientArea(page);
  const int pageTop = area.top + kCaptionHeight + kPageMarginTop;
  const Picture picture = Capture({area.left, pageTop, area.right, pageTop + kTitleBand});
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](std::uint32_t rgb) { return (rgb >> 16) > kBrightRed; });
}

ProgramHarness::Picture ProgramHarness::Capture(const os::RECT& area) {
  const os::SIZE screen = ScreenSize();
  return CaptureDrawable(DefaultRootWindow(probe_), os::Intersect(area, {0, 0, screen.cx, screen.cy}));
}

ProgramHarness::Picture ProgramHarness::CaptureContents(os::HWND hwnd, const os::RECT& area) {
  const os::RECT client = ClientArea(hwnd);
  return CaptureDrawable(hwnd, os::Intersect(area, client).Offset(-client.left, -client.top));
}

// `area` in the drawable's own coordinates.
ProgramHarness::Picture ProgramHarness::CaptureDrawable(os::HWND drawable, const os::RECT& area) {
  if (area.IsEmpty()) {
    return {};
  }
  os::X11ErrorTrap trap(probe_);
  Picture picture{area.Width(), area.Height(), {}};
  XImage* image =
      XGetImage(probe_, static_cast<::Window>(drawable), area.left, area.top, static_cast<unsigned int>(picture.width),
                static_cast<unsigned int>(picture.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return {};
  }
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return picture;
}

ProgramHarness::Picture ProgramHarness::CaptureScreen() {
  const os::SIZE screen = ScreenSize();
  return Capture({0, 0, screen.cx, screen.cy});
}

bool ProgramHarness::SavePng(const Picture& picture, const std::filesystem::path& file) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; data != nullptr && y < picture.height; ++y) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, picture.width,
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride));
  }
  cairo_surface_mark_dirty(surface);
  const bool isWritten = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return isWritten;
}

}  // namespace app
