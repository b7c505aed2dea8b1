#include "TrayerProcess.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "WaitFor.h"

extern char** environ;

namespace testing_support {

TrayerProcess::TrayerProcess() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) {
    return;
  }
  selection_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
  // A panel on the top edge, right-aligned, as wide as its icons ask, 24 high, opaque.
  std::vector<std::string> arguments{"trayer",      "--edge",   "top",      "--align", "right",
                                     "--widthtype", "request",  "--height", "24",      "--transparent",
                                     "false",       "--expand", "true"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // GTK's chatter would clutter the test output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ > 0 && WaitFor([this] { return SelectionOwner() != None; })) {
    manager_ = SelectionOwner();
  }
}

TrayerProcess::~TrayerProcess() {
  Stop();
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

void TrayerProcess::Stop() {
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // The server notices the closed connection on its own time.
  WaitFor([this] { return SelectionOwner() != manager_; });
  manager_ = 0;
}

unsigned long TrayerProcess::SelectionOwner() const { return XGetSelectionOwner(display_, selection_); }

}  // namespace testing_support
