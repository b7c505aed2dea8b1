/*
 * Carries tasks from other threads to the UI thread through a message window. The window's handle
 * is the shared state: Open sets it, Post aims at it and Close takes it away. RunPending posts a
 * marker behind the earlier tasks and serves the loop until that marker has run.
 */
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
  // The exchange clears the handle before the window goes, and makes a second Close do nothing.
  if (const os::HWND window = window_.exchange(0); window != 0) {
    os::DestroyWindow(window);
  }
}

bool UiTaskQueue::Post(std::function<void()> task) { return os::PostTask(window_, std::move(task)); }

void UiTaskQueue::RunPending() {
  os::MessageLoop* loop = os::MessageLoop::Current();
  // Shared with the marker task, which may outlive this call if Serve returns early.
  const auto isReached = std::make_shared<bool>(false);
  if (loop == nullptr || !Post([isReached] { *isReached = true; })) {
    return;
  }
  loop->Serve([&isReached] { return *isReached; });
}

}  // namespace browser::engine
