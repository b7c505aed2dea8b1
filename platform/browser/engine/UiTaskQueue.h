#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "WindowTypes.h"

namespace browser::engine {

// Work for the UI thread from any thread. Tasks wait in a queue; the first
// one queued wakes the UI thread's message loop through a message window of
// the runtime, and CefDoMessageLoopWork runs the queue as well.
// Open and Close on the UI thread (whose os::MessageLoop must exist).
class UiTaskQueue {
 public:
  UiTaskQueue() = default;
  ~UiTaskQueue();
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  bool Open();
  // Drops what is queued (destroying the tasks unrun) and refuses new tasks.
  void Close();
  bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // Any thread. False (the task destroyed unrun) once closed.
  bool Post(std::function<void()> task);
  // UI thread: runs the tasks queued so far.
  void RunPending();

 private:
  std::thread::id uiThread_;
  os::HWND window_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool isOpen_ = false;
  bool isWakePending_ = false;
};

}  // namespace browser::engine
