#include "engine/UiTaskQueue.h"

#include "WindowApi.h"

namespace browser::engine {

namespace {

os::LRESULT IgnoreMessages(os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return 0; }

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

}  // namespace browser::engine
