#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Environment.h"
#include "ExecArguments.h"
#include "ReadFile.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

constexpr int kStartTimeoutMs = 10000;
// A desktop manager on a loaded machine may take a while to composite.
constexpr std::chrono::seconds kManagerStartTimeout{30};

// How a window manager is started and how it shows that it manages the
// screen. Another manager is one more row here and one more enumerator.
struct ManagerStart {
  XvfbServer::WindowManager manager;
  std::vector<std::string> command;
  // Written to a file handed over as `configSwitch <file>`; none when null.
  const char* config;
  const char* configSwitch;
  // Sets _NET_SUPPORTING_WM_CHECK on the root once it has claimed the screen (EWMH).
  bool announcesItself;
  // Sets _NET_WORKAREA once it manages the screen.
  bool publishesWorkArea;
  // Owns _NET_WM_CM_S0 once it composites the screen itself.
  bool composites = false;
  // Talks to a session bus (a private one is started for it).
  bool needsBus = false;
};

const ManagerStart& StartOf(XvfbServer::WindowManager manager) {
  using WindowManager = XvfbServer::WindowManager;
  static const ManagerStart kStarts[] = {
      {WindowManager::kOpenbox, {"openbox", "--sm-disable"}, nullptr, nullptr, true, true},
      // The pointer stays where the test puts it: no focus following it, no
      // warping to focused windows. i3 publishes no work area.
      {WindowManager::kI3,
       {"i3"},
       "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\nmouse_warping none\n",
       "-c",
       true,
       false},
      // KWin publishes its work area only once a panel asks for room.
      {WindowManager::kKWin, {"kwin_x11"}, nullptr, nullptr, true, false, true, true},
      {WindowManager::kMutter, {"mutter", "--x11", "--replace", "--sm-disable"}, nullptr, nullptr, true, true, true,
       true},
      // No EWMH at all. New windows go where they ask to be, without the
      // player placing them with the pointer; the server is never grabbed;
      // the fonts are the one every X server has built in.
      {WindowManager::kTwm,
       {"twm"},
       "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
       "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n",
       "-f",
       false,
       false},
  };
  return *std::find_if(std::begin(kStarts), std::end(kStarts),
                       [&](const ManagerStart& start) { return start.manager == manager; });
}

// `settings` ("NAME=value") added to the test's environment, replacing its
// entries of the same names.
pid_t Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions = nullptr,
            const std::vector<std::string>& settings = {}) {
  std::vector<std::string> environment = EnvironmentWith(settings);
  const std::vector<char*> argv = os::ExecArguments(arguments);
  const std::vector<char*> envp = os::ExecArguments(environment);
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

// Settings that keep a manager's settings and state in `home`, where nothing
// else reads or writes them (KWin and Mutter write theirs as they start).
std::vector<std::string> OwnFolders(const std::filesystem::path& home) {
  std::error_code error;  // a folder that cannot be made shows as a manager that does not start
  std::filesystem::create_directories(home / "runtime", error);
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all, error);
  return {"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
          "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
          "GSETTINGS_BACKEND=memory"};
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
    // What the manager said tells why it did not come up.
    std::fprintf(stderr, "the window manager did not manage the screen; it said:\n%s\n",
                 ReadFile(configFolder_ / "window-manager.log").c_str());
    Stop(manager_);
    Stop(server_);
    display_.clear();
  }
}

bool XvfbServer::Composites(WindowManager manager) {
  return manager != WindowManager::kNone && StartOf(manager).composites;
}

bool XvfbServer::StartWindowManager(WindowManager manager) {
  const ManagerStart& start = StartOf(manager);
  if (start.needsBus) {
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->IsRunning()) {
      return false;
    }
  }
  std::vector<std::string> command = start.command;
  if (start.config != nullptr) {
    const std::string config = configFolder_ / "window-manager.conf";
    std::ofstream(config) << start.config;
    command.insert(command.end(), {start.configSwitch, config});
  }
  // What the manager says goes to a file of its own, not into the test's output.
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, (configFolder_ / "window-manager.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&output, STDOUT_FILENO, STDERR_FILENO);
  manager_ = Spawn(std::move(command), &output, OwnFolders(configFolder_.Path()));
  posix_spawn_file_actions_destroy(&output);
  const auto isManaging = [&] {
    return (!start.announcesItself || HasRootProperty(display_, "_NET_SUPPORTING_WM_CHECK")) &&
           (!start.publishesWorkArea || HasRootProperty(display_, "_NET_WORKAREA")) &&
           (!start.composites || IsCompositing(display_)) && FramesNewWindows(display_);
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
