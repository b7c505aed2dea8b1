#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "WindowTypes.h"

namespace browser::engine {

// Work for the UI thread from any thread, as tasks on its message loop
// (os::PostTask to a message window of the runtime's): they run in the
// order they were posted, in turn with the loop's messages. Closing ends
// the window, so tasks still on their way and any posted later are dropped
// with what they captured.
// Open, Close and RunPending on the UI thread (whose os::MessageLoop must
// exist); the rest on any thread.
class UiTaskQueue {
 public:
  UiTaskQueue() = default;
  ~UiTaskQueue();
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  bool Open();
  void Close();
  bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // False (the task destroyed unrun) once closed.
  bool Post(std::function<void()> task);
  // Turns the loop until the tasks posted so far have run; a quit request
  // met on the way stays queued for the outer loop.
  void RunPending();

 private:
  std::thread::id uiThread_;
  std::atomic<os::HWND> window_ = 0;
};

}  // namespace browser::engine
