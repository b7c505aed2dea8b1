#pragma once

#include <sys/types.h>

#include <string>

#include "TempDir.h"

namespace testing_support {

// A private X server (Xvfb) for the life of the object, optionally with a
// window manager: openbox, which speaks EWMH, or the tiling i3; the
// constructor returns once it manages the screen (new windows framed,
// openbox's work area published).
// Sets $DISPLAY for the process while it lives. IsRunning() is false when
// Xvfb could not be started.
class XvfbServer {
 public:
  // i3 (a tiling manager) starts with a configuration of its own: no bar,
  // nothing started beside it, its default keys and borders. How each one
  // starts and shows that it is ready is one row of a table in the source.
  enum class WindowManager { kNone, kOpenbox, kI3 };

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
  pid_t manager_ = -1;
  std::string display_;
  std::string previousDisplay_;
  TempDir configFolder_;
};

}  // namespace testing_support
