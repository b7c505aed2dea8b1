#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Environment.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

constexpr int kStartTimeoutMs = 10000;
// A desktop manager on a loaded machine may take a while to composite.
constexpr std::chrono::seconds kManagerStartTimeout{30};
// The pointer stays where the test puts it: no focus following it, no warping to focused windows.
constexpr const char* kI3Config =
    "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\nmouse_warping none\n";
// New windows go where they ask to be, without the player placing them with
// the pointer; the server is never grabbed.
constexpr const char* kTwmConfig = "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\n";

// What a window manager is like, as far as waiting for it goes.
struct ManagerTraits {
  bool isEwmh = true;             // claims the screen with _NET_SUPPORTING_WM_CHECK
  bool publishesWorkArea = true;  // _NET_WORKAREA once it manages the screen
  bool composites = false;        // owns _NET_WM_CM_S0 once it composites
  bool needsBus = false;          // a session bus of its own
};

ManagerTraits TraitsOf(XvfbServer::WindowManager manager) {
  using WindowManager = XvfbServer::WindowManager;
  switch (manager) {
    case WindowManager::kI3:
      return {.publishesWorkArea = false};
    case WindowManager::kKWin:  // publishes its work area only once a panel asks for room
      return {.publishesWorkArea = false, .composites = true, .needsBus = true};
    case WindowManager::kMutter:
      return {.composites = true, .needsBus = true};
    case WindowManager::kTwm:
      return {.isEwmh = false, .publishesWorkArea = false};
    case WindowManager::kNone:
    case WindowManager::kOpenbox:
      break;
  }
  return {};
}

// `settings` ("NAME=value") added to the test's environment, replacing its
// entries of the same names.
pid_t Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions = nullptr,
            const std::vector<std::string>& settings = {}) {
  std::vector<std::string> environment = EnvironmentWith(settings);
  const std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<char*> envp = NullTerminated(environment);
  pid_t pid = -1;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

void Stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// Xvfb writes the display number it chose, then a line feed, to `fd`.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  pollfd ready{fd, POLLIN, 0};
  char ch = 0;
  while (poll(&ready, 1, kStartTimeoutMs) == 1 && read(fd, &ch, 1) == 1 && ch != '\n') {
    number.push_back(ch);
  }
  return number;
}

// Whether the root window has `property` (EWMH: a window manager that has
// claimed the screen sets _NET_SUPPORTING_WM_CHECK, and _NET_WORKAREA once
// it manages it).
bool HasRootProperty(const std::string& display, const char* property) {
  ::Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) {
    return false;
  }
  const Atom atom = XInternAtom(connection, property, True);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const bool found = atom != None &&
                     XGetWindowProperty(connection, DefaultRootWindow(connection), atom, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
                     count >= 1;
  if (data != nullptr) {
    XFree(data);
  }
  XCloseDisplay(connection);
  return found;
}

// Whether a compositing manager owns the screen's compositing selection.
bool IsCompositing(const std::string& display) {
  ::Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) {
    return false;
  }
  const bool owned = XGetSelectionOwner(connection, XInternAtom(connection, "_NET_WM_CM_S0", False)) != None;
  XCloseDisplay(connection);
  return owned;
}

// Whether the window manager frames new windows yet: openbox claims the
// screen a moment before it starts managing windows, and windows mapped in
// that moment are never framed. A probe window is mapped until it is.
bool FramesNewWindows(const std::string& display) {
  ::Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) {
    return false;
  }
  const Window root = DefaultRootWindow(connection);
  const Window probe = XCreateSimpleWindow(connection, root, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(connection, probe);
  XSync(connection, False);
  const bool framed = WaitFor(
      [&] {
        Window parentRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(connection, probe, &parentRoot, &parent, &children, &count);
        if (children != nullptr) {
          XFree(children);
        }
        return parent != root;
      },
      std::chrono::milliseconds{200});
  XDestroyWindow(connection, probe);
  XCloseDisplay(connection);
  return framed;
}

}  // namespace

XvfbServer::XvfbServer(WindowManager manager, const std::string& screen) {
  if (const char* previous = std::getenv("DISPLAY")) {
    previousDisplay_ = previous;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  const std::string number = server_ > 0 ? ReadDisplayNumber(pipeFds[0]) : "";
  close(pipeFds[0]);
  if (number.empty()) {
    Stop(server_);
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  if (manager != WindowManager::kNone && !StartWindowManager(manager)) {
    Stop(manager_);
    Stop(server_);
    display_.clear();
  }
}

bool XvfbServer::Composites(WindowManager manager) { return TraitsOf(manager).composites; }

bool XvfbServer::StartWindowManager(WindowManager manager) {
  const ManagerTraits traits = TraitsOf(manager);
  if (traits.needsBus) {
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->IsRunning()) {
      return false;
    }
  }
  // The desktop managers keep their settings and state where nothing else reads or writes them.
  const std::filesystem::path home = configFolder_.Path();
  const std::filesystem::path runtime = home / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::vector<std::string> ownFolders = {
      "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + runtime.string(), "GSETTINGS_BACKEND=memory"};
  // What the managers say goes to a file of their own, not into the test's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (home / "manager.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  switch (manager) {
    case WindowManager::kOpenbox:
      manager_ = Spawn({"openbox", "--sm-disable"}, &actions);
      break;
    case WindowManager::kI3:
      std::ofstream(home / "i3.conf") << kI3Config;
      manager_ = Spawn({"i3", "-c", home / "i3.conf"}, &actions);
      break;
    case WindowManager::kKWin:
      manager_ = Spawn({"kwin_x11"}, &actions, ownFolders);
      break;
    case WindowManager::kMutter:
      manager_ = Spawn({"mutter", "--x11", "--replace", "--sm-disable"}, &actions, ownFolders);
      break;
    case WindowManager::kTwm:
      std::ofstream(home / "twmrc") << kTwmConfig;
      manager_ = Spawn({"twm", "-f", home / "twmrc"}, &actions);
      break;
    case WindowManager::kNone:
      break;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto isManaging = [&] {
    return (!traits.isEwmh || HasRootProperty(display_, "_NET_SUPPORTING_WM_CHECK")) &&
           (!traits.publishesWorkArea || HasRootProperty(display_, "_NET_WORKAREA")) &&
           (!traits.composites || IsCompositing(display_)) && FramesNewWindows(display_);
  };
  return manager_ > 0 && WaitFor(isManaging, kManagerStartTimeout);
}

XvfbServer::~XvfbServer() {
  Stop(manager_);
  Stop(server_);
  if (previousDisplay_.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
  }
}

}  // namespace testing_support
