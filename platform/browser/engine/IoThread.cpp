/*
 * Runs posted tasks one at a time, in order, on a thread of its own. Post fills a queue under
 * `mutex_` and wakes Run, which takes the oldest task; Stop clears the running flag, discards the
 * queue and joins. `isFinished_` tells a serving caller that the join will no longer wait for a
 * task.
 */
#include "engine/IoThread.h"

namespace browser::engine {

IoThread::~IoThread() { Stop(); }

void IoThread::Start(std::function<void()> onFinished) {
  // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
  // run is joined first.
  Stop();
  onFinished_ = std::move(onFinished);
  {
    std::lock_guard lock(mutex_);
    isRunning_ = true;
  }
  isFinished_ = false;
  thread_ = std::thread([this] { Run(); });
}

void IoThread::Stop(const Server& serveWhile) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    isRunning_ = false;
    dropped.swap(tasks_);
  }
  changed_.notify_all();
  // Destroyed outside the lock, because what a task captured may call Post from its destructor,
  // and `mutex_` is not recursive.
  dropped.clear();
  if (thread_.joinable() && serveWhile) {
    serveWhile([this] { return isFinished_.load(); });
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool IoThread::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!isRunning_) {
      return false;
    }
    tasks_.push_back(std::move(task));
  }
  changed_.notify_one();
  return true;
}

void IoThread::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !isRunning_ || !tasks_.empty(); });
      if (!isRunning_) {
        break;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs unlocked, so the task itself and other threads can Post meanwhile.
    task();
  }
  isFinished_ = true;
  if (onFinished_) {
    onFinished_();
  }
}

}  // namespace browser::engine
