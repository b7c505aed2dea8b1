#pragma once

#include <thread>

#include "MessageLoop.h"
#include "WindowTypes.h"

namespace testing_support {

// A message window on a thread of its own, with that thread's message loop:
// what a window of another thread answers, and when, is up to `proc`, which
// runs on that thread. Quits the loop and joins the thread when destroyed
// (a message `proc` is still handling is finished first).
class WindowThread {
 public:
  explicit WindowThread(os::WindowProc proc);
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  os::HWND Handle() const { return hwnd_; }

 private:
  os::MessageLoop* loop_ = nullptr;
  os::HWND hwnd_ = 0;
  std::thread thread_;
};

}  // namespace testing_support
