#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "WindowTypes.h"

namespace os {

// The message loop of one thread (the UI thread): messages posted to its
// windows from any thread, per-window timers, file descriptors to watch (the
// X connection), and an idle hook run after every turn.
//
//   MessageLoop loop;                       // binds to this thread
//   HWND hwnd = CreateMessageWindow(proc);  // owned by `loop`
//   return loop.Run();                      // until PostQuitMessage
//
// Destroying the loop unregisters its windows; messages and tasks still
// queued for them are dropped (a sender waiting on one gets 0, SendTask).
class MessageLoop {
 public:
  using UINT_PTR = std::uintptr_t;

  MessageLoop();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The calling thread's loop, or nullptr.
  static MessageLoop* Current();

  // Dispatches until a quit request; returns its exit code. Loop thread only.
  int Run();
  // A nested loop (a modal dialog's): dispatches until `isDone` holds after a
  // turn, or until a quit request, which it leaves queued for the outer loop
  // and then returns false. Loop thread only.
  bool RunUntil(const std::function<bool()>& isDone);
  // Dispatches until `isDone` holds after a turn, past quit requests: for
  // waits that must end (threads this one joins may be waiting for it). A
  // quit request met meanwhile is queued again for the outer loop. Loop
  // thread only.
  void Serve(const std::function<bool()>& isDone);
  // Any thread; never blocks.
  void PostQuit(int exitCode);

  // Queues a message for `hwnd` (which this loop owns); any thread, never blocks.
  void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Queues `task` to run on the loop thread while `hwnd` (which this loop
  // owns) still exists; when the window is gone by then, the task is dropped
  // with what it captured. Any thread, never blocks.
  void PostTask(HWND hwnd, std::function<void()> task);
  // Calls the window procedure of `hwnd` now, on the calling thread; 0 when
  // there is no such window.
  static LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Loop thread only: the idle hook, watched descriptors and timers.
  void SetIdleHandler(std::function<void()> idle);
  void WatchReadable(int fd, std::function<void()> onReadable);
  void StopWatching(int fd);
  // Sends WM_TIMER (wParam = id) to `hwnd` every `interval`; setting an
  // existing id again restarts it. A timer with a tolerance fires at the
  // loop's first turn once it is due, and wakes the loop itself only when
  // nothing else did within the tolerance.
  void SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds interval,
                std::chrono::milliseconds tolerance = std::chrono::milliseconds{0});
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillTimersOf(HWND hwnd);

  bool IsLoopThread() const { return std::this_thread::get_id() == thread_; }

 private:
  struct Message {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void()> task;  // set for posted tasks
  };
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds tolerance;
    std::chrono::steady_clock::time_point due;
  };
  struct Watch {
    int fd;
    std::function<void()> onReadable;
  };

  // Waits for work and handles it; false when a quit request came.
  bool Turn();
  void Enqueue(Message message);
  void WaitForWork();
  void FireDueTimers();
  // Dispatches the messages queued at the start of the turn; returns false
  // when a quit request was among them.
  bool DispatchQueued();
  int PollTimeoutMs() const;

  std::thread::id thread_;
  int wakeFd_;
  std::mutex queueMutex_;
  std::deque<Message> queue_;
  int exitCode_ = 0;
  std::vector<Timer> timers_;
  std::vector<Watch> watches_;
  std::function<void()> idle_;
};

}  // namespace os
