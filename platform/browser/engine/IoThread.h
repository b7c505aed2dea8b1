#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace browser::engine {

// The runtime's IO thread: runs, in order, the callbacks that the program's
// handlers get off the UI thread (resource loads and handlers, responses,
// quota questions, certificate probes), so that the pipe's reader never
// waits for any of them. Such a callback may wait for the UI thread; the UI
// thread waits for this one only in Stop, and serves its loop meanwhile.
// Start and Stop on the engine's owner (the UI thread); Post: any thread.
class IoThread {
 public:
  // Runs the caller's loop until `isFinished` holds.
  using Server = std::function<void(const std::function<bool()>& isFinished)>;

  IoThread() = default;
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  // `onFinished` runs on the thread as its last act (to wake a loop that
  // serves Stop).
  void Start(std::function<void()> onFinished);
  // Drops what waits, lets the running task end and joins the thread.
  void Stop(const Server& serveWhile = {});

  // False (the task destroyed unrun) while the thread is not running.
  bool Post(std::function<void()> task);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool isRunning_ = false;
  std::atomic<bool> isFinished_{true};
  std::function<void()> onFinished_;
  std::thread thread_;
};

}  // namespace browser::engine
