#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "WaitFor.h"

extern char** environ;

namespace testing_support {

namespace {

constexpr int kStartTimeoutMs = 10000;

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
  };
  return *std::find_if(std::begin(kStarts), std::end(kStarts),
                       [&](const ManagerStart& start) { return start.manager == manager; });
}

pid_t Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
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

bool XvfbServer::StartWindowManager(WindowManager manager) {
  const ManagerStart& start = StartOf(manager);
  std::vector<std::string> command = start.command;
  if (start.config != nullptr) {
    const std::string config = configFolder_ / "window-manager.conf";
    std::ofstream(config) << start.config;
    command.insert(command.end(), {start.configSwitch, config});
  }
  manager_ = Spawn(std::move(command));
  return manager_ > 0 && WaitFor([&] {
           return (!start.announcesItself || HasRootProperty(display_, "_NET_SUPPORTING_WM_CHECK")) &&
                  (!start.publishesWorkArea || HasRootProperty(display_, "_NET_WORKAREA")) &&
                  FramesNewWindows(display_);
         });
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
