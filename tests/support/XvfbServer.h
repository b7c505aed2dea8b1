#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "SessionBus.h"
#include "TempDir.h"

namespace testing_support {

// A private X server (Xvfb) for the life of the object, optionally with a
// window manager; the constructor returns once it manages the screen (new
// windows framed, the work area published where the manager has one, and
// compositing where the manager composites).
// Sets $DISPLAY for the process while it lives, and $DBUS_SESSION_BUS_ADDRESS
// to a private session bus when the manager needs one. IsRunning() is false
// when Xvfb or the manager could not be started.
class XvfbServer {
 public:
  // openbox speaks EWMH; i3 (a tiling manager) starts with a configuration of
  // its own: no bar, nothing started beside it, its default keys and borders.
  // KWin (KDE's, kwin_x11) and Mutter (GNOME's, mutter --x11) composite
  // themselves and run on a private session bus. twm keeps no EWMH lists:
  // clients are found by their WM_STATE inside its frames. Each keeps its
  // settings in a folder of its own. How each one starts and shows that it
  // is ready is one row of a table in the source.
  enum class WindowManager { kNone, kOpenbox, kI3, kKWin, kMutter, kTwm };

  // Whether the manager composites the screen itself (no compositor beside it).
  static bool Composites(WindowManager manager);

  explicit XvfbServer(WindowManager manager = WindowManager::kNone, const std::string& screen = "1280x800x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool IsRunning() const { return !display_.empty(); }
  // ":<n>"
  const std::string& Display() const { return display_; }
  // The Xvfb process, to measure the server's own CPU.
  pid_t ServerPid() const { return server_; }

 private:
  // Starts `manager` and waits until it frames new windows.
  bool StartWindowManager(WindowManager manager);

  pid_t server_ = -1;
  std::unique_ptr<SessionBus> bus_;  // for the managers that need one
  pid_t manager_ = -1;
  std::string display_;
  std::string previousDisplay_;
  TempDir configFolder_;
};

}  // namespace testing_support
