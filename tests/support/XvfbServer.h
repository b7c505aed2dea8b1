#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

// A private X server (Xvfb) for the life of the object, optionally with the
// openbox window manager, which speaks EWMH; the constructor returns once
// openbox manages the screen (work area published, new windows framed).
// Sets $DISPLAY for the process while it lives. IsRunning() is false when
// Xvfb could not be started.
class XvfbServer {
 public:
  enum class WindowManager { kNone, kOpenbox };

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
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string display_;
  std::string previousDisplay_;
};

}  // namespace testing_support
