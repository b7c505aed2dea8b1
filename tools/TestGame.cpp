// emberwatch-test-game: a stand-in for the Diablo IV game window, so the
// overlay can be developed and tested without the game. Prints
// "window 0x<id>" once the window is mapped; ends with status 0 when the
// window is closed or on SIGINT/SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestGameWindow.h"

namespace {

using tools::TestGameWindow;

constexpr const char* kGameClass = "Diablo IV Main Window Class";
constexpr unsigned kMaxExtent = 16384;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: emberwatch-test-game [--class NAME] [--geometry WxH[+X+Y] | --fullscreen]\n"
    "  --class NAME         WM_CLASS class of the window (default \"Diablo IV Main Window Class\")\n"
    "  --geometry WxH+X+Y   size and position (default 1280x720+100+100)\n"
    "  --fullscreen         borderless over the whole screen, in the fullscreen state\n";

struct Options {
  std::string windowClass = kGameClass;
  TestGameWindow::Placement placement;
};

bool ParseGeometry(const std::string& text, TestGameWindow::Placement& placement) {
  int x = placement.x;
  int y = placement.y;
  unsigned width = 0;
  unsigned height = 0;
  const int given = XParseGeometry(text.c_str(), &x, &y, &width, &height);
  const bool hasSize = (given & WidthValue) != 0 && (given & HeightValue) != 0;
  const bool fromRightOrBottom = (given & (XNegative | YNegative)) != 0;
  if (!hasSize || fromRightOrBottom || width == 0 || height == 0 || width > kMaxExtent || height > kMaxExtent) {
    return false;
  }
  placement = {x, y, width, height};
  return true;
}

// Reads the arguments after the program name; on a mistake returns nothing
// and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--fullscreen") {
      options.placement.isFullscreen = true;
      continue;
    }
    if (++i == arguments.size()) {
      error = flag + " needs a value";
      return std::nullopt;
    }
    const std::string& value = arguments[i];
    bool isValid = false;
    if (flag == "--class") {
      options.windowClass = value;
      isValid = !value.empty();
    } else if (flag == "--geometry") {
      isValid = ParseGeometry(value, options.placement);
    }
    if (!isValid) {
      error = "bad argument: " + flag + " " + value;
      return std::nullopt;
    }
  }
  return options;
}

// Blocks SIGINT and SIGTERM and returns a descriptor that reads them, so the
// event loop sees them beside the X connection.
int TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

void Announce(const TestGameWindow& window) {
  std::printf("window 0x%lx\n", window.Id());
  std::fflush(stdout);
}

// Dispatches events until the window is closed or a termination signal comes.
void Run(Display* display, TestGameWindow& window, int signals) {
  bool isAnnounced = false;
  window.Show();
  for (;;) {
    while (XPending(display) > 0) {  // flushes our requests too
      XEvent event;
      XNextEvent(display, &event);
      switch (window.HandleEvent(event)) {
        case TestGameWindow::Outcome::kMapped:
          if (!isAnnounced) {
            Announce(window);
            isAnnounced = true;
          }
          break;
        case TestGameWindow::Outcome::kCloseRequested:
          return;
        case TestGameWindow::Outcome::kNone:
          break;
      }
    }
    pollfd ready[] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
    if (poll(ready, 2, -1) > 0 && (ready[1].revents & POLLIN) != 0) {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments.front() == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string error;
  const std::optional<Options> options = ParseOptions(arguments, error);
  if (!options) {
    std::fprintf(stderr, "emberwatch-test-game: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  const int signals = TerminationSignals();
  if (signals < 0) {
    std::perror("emberwatch-test-game: signalfd");
    return kExitFailure;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "emberwatch-test-game: cannot open display \"%s\"\n", XDisplayName(nullptr));
    return kExitFailure;
  }
  int status = 0;
  if (std::unique_ptr<TestGameWindow> window =
          TestGameWindow::Create(display, options->windowClass, options->placement)) {
    Run(display, *window, signals);
  } else {
    std::fputs("emberwatch-test-game: no room for the scene's colours\n", stderr);
    status = kExitFailure;
  }
  XCloseDisplay(display);
  close(signals);
  return status;
}
