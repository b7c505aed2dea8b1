#include "engine/UiTaskQueue.h"

#include <memory>

#include "MessageLoop.h"
#include "WindowApi.h"

namespace browser::engine {

namespace {

os::LRESULT IgnoreMessages(os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return 0; }

}  // namespace

UiTaskQueue::~UiTaskQueue() { Close(); }

bool UiTaskQueue::Open() {
  uiThread_ = std::this_thread::get_id();
  window_ = os::CreateMessageWindow(IgnoreMessages);
  return window_ != 0;
}

void UiTaskQueue::Close() {
  if (const os::HWND window = window_.exchange(0); window != 0) {
    os::DestroyWindow(window);
  }
}

bool UiTaskQueue::Post(std::function<void()> task) { return os::PostTask(window_, std::move(task)); }

void UiTaskQueue::RunPending() {
  os::MessageLoop* loop = os::MessageLoop::Current();
  const auto isReached = std::make_shared<bool>(false);
  if (loop == nullptr || !Post([isReached] { *isReached = true; })) {
    return;
  }
  // A quit request ahead of them ends the first go; the loop queues it
  // again behind them, for the outer loop, so the second go reaches them.
  for (int go = 0; go < 2 && !*isReached; ++go) {
    loop->RunUntil([&isReached] { return *isReached; });
  }
}

}  // namespace browser::engine
