#include "WindowApi.h"

#include <memory>

#include "MessageLoop.h"
#include "OneShotEvent.h"
#include "WindowRegistry.h"
#include "X11Display.h"
#include "X11Window.h"

namespace os {

namespace {

// The loop that owns `hwnd` when the calling thread runs it, else nullptr.
MessageLoop* OwnLoopOf(HWND hwnd) {
  const auto window = WindowRegistry::Instance().Find(hwnd);
  if (!window || window->loop != MessageLoop::Current()) {
    return nullptr;
  }
  return window->loop;
}

// A task another thread waits for. Its answer is the task's result, or 0
// once the task is destroyed unrun (its window or its loop ended first).
struct SentTask {
  explicit SentTask(std::function<LRESULT()> work) : task(std::move(work)) {}
  ~SentTask() { answer->Set(0); }
  SentTask(const SentTask&) = delete;
  SentTask& operator=(const SentTask&) = delete;

  std::function<LRESULT()> task;
  const std::shared_ptr<OneShotEvent<LRESULT>> answer = std::make_shared<OneShotEvent<LRESULT>>();
};

}  // namespace

HWND CreateMessageWindow(WindowProc proc) {
  MessageLoop* loop = MessageLoop::Current();
  return loop == nullptr ? 0 : WindowRegistry::Instance().AddMessageWindow(*loop, std::move(proc));
}

bool RegisterWindow(HWND hwnd, WindowProc proc) {
  MessageLoop* loop = MessageLoop::Current();
  return loop != nullptr && WindowRegistry::Instance().Add(hwnd, *loop, std::move(proc));
}

bool DestroyWindow(HWND hwnd) {
  MessageLoop* loop = OwnLoopOf(hwnd);
  if (loop == nullptr) {
    return false;
  }
  MessageLoop::Deliver(hwnd, WM_DESTROY, 0, 0);
  loop->KillTimersOf(hwnd);
  WindowRegistry::Instance().Remove(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) { return WindowRegistry::Instance().Find(hwnd).has_value(); }

bool IsWindowVisible(HWND hwnd) {
  const auto window = WindowRegistry::Instance().Find(hwnd);
  return window && window->visible;
}

bool ShowWindow(HWND hwnd, int command) {
  const bool wasVisible = IsWindowVisible(hwnd);
  X11Display* display = X11Display::Current();
  if (X11Window* window = display != nullptr ? display->Find(hwnd) : nullptr) {
    // Visibility follows once the server reports the window mapped or unmapped.
    window->Show(command);
  } else {
    WindowRegistry::Instance().SetVisible(hwnd, command != SW_HIDE);
  }
  return wasVisible;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowRegistry::Instance().WithOwner(
      hwnd, [&](MessageLoop& loop) { loop.Post(hwnd, message, wParam, lParam); });
}

bool PostTask(HWND hwnd, std::function<void()> task) {
  return WindowRegistry::Instance().WithOwner(hwnd,
                                              [&](MessageLoop& loop) { loop.PostTask(hwnd, std::move(task)); });
}

LRESULT SendTask(HWND hwnd, std::function<LRESULT()> task) {
  if (OwnLoopOf(hwnd) != nullptr) {
    return task();
  }
  auto sent = std::make_shared<SentTask>(std::move(task));
  const auto answer = sent->answer;
  if (!PostTask(hwnd, [sent = std::move(sent)] { sent->answer->Set(sent->task()); })) {
    return 0;
  }
  return answer->Wait();
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendTask(hwnd, [=] { return MessageLoop::Deliver(hwnd, message, wParam, lParam); });
}

bool SetTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds) { return SetCoalescableTimer(hwnd, id, milliseconds, 0); }

bool SetCoalescableTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds, UINT toleranceMs) {
  MessageLoop* loop = OwnLoopOf(hwnd);
  if (loop == nullptr) {
    return false;
  }
  loop->SetTimer(hwnd, id, std::chrono::milliseconds{milliseconds}, std::chrono::milliseconds{toleranceMs});
  return true;
}

bool KillTimer(HWND hwnd, std::uintptr_t id) {
  MessageLoop* loop = OwnLoopOf(hwnd);
  return loop != nullptr && loop->KillTimer(hwnd, id);
}

void PostQuitMessage(int exitCode) {
  if (MessageLoop* loop = MessageLoop::Current()) {
    loop->PostQuit(exitCode);
  }
}

}  // namespace os
