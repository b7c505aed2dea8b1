#include "UiTaskQueue.h"

#include <chrono>
#include <memory>

#include "WindowApi.h"

namespace cef {

namespace {

constexpr auto kGiveUpCheck = std::chrono::milliseconds{50};

os::LRESULT IgnoreMessages(os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return 0; }

// Answers `fallback` when destroyed unanswered, so a question dropped with
// the queue never leaves its asker waiting.
class PendingAnswer {
 public:
  explicit PendingAnswer(bool fallback) : fallback_(fallback) {}
  ~PendingAnswer() {
    if (!isAnswered_) {
      promise_.set_value(fallback_);
    }
  }
  std::future<bool> Future() { return promise_.get_future(); }
  void Answer(bool value) {
    isAnswered_ = true;
    promise_.set_value(value);
  }

 private:
  std::promise<bool> promise_;
  bool fallback_;
  bool isAnswered_ = false;
};

}  // namespace

UiTaskQueue::~UiTaskQueue() { Close(); }

bool UiTaskQueue::Open() {
  uiThread_ = std::this_thread::get_id();
  window_ = os::CreateMessageWindow(IgnoreMessages);
  std::lock_guard lock(mutex_);
  isOpen_ = window_ != 0;
  return isOpen_;
}

void UiTaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    isOpen_ = false;
    dropped.swap(tasks_);
  }
  dropped.clear();
  if (window_ != 0) {
    os::DestroyWindow(window_);
    window_ = 0;
  }
}

bool UiTaskQueue::Post(std::function<void()> task) {
  bool needsWake = false;
  {
    std::lock_guard lock(mutex_);
    if (!isOpen_) {
      return false;
    }
    tasks_.push_back(std::move(task));
    needsWake = !isWakePending_;
    isWakePending_ = true;
  }
  if (needsWake) {
    os::PostTask(window_, [this] { RunPending(); });
  }
  return true;
}

void UiTaskQueue::RunPending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    isWakePending_ = false;
  }
  for (auto& task : batch) {
    task();
  }
}

bool UiTaskQueue::Ask(std::function<bool()> question, bool fallback, const std::function<bool()>& giveUp) {
  auto answer = std::make_shared<PendingAnswer>(fallback);
  std::future<bool> future = answer->Future();
  Post([answer = std::move(answer), question = std::move(question)]() mutable {
    answer->Answer(question());
    answer.reset();
  });
  while (future.wait_for(kGiveUpCheck) != std::future_status::ready) {
    if (giveUp()) {
      return fallback;
    }
  }
  return future.get();
}

}  // namespace cef
