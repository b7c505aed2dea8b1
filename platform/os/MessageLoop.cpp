#include "MessageLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <system_error>

#include "WindowRegistry.h"

namespace os {

namespace {
thread_local MessageLoop* currentLoop = nullptr;
constexpr HWND kQuitTarget = 0;
}  // namespace

MessageLoop::MessageLoop()
    : thread_(std::this_thread::get_id()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  assert(currentLoop == nullptr && "one message loop per thread");
  if (wakeFd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  currentLoop = this;
}

MessageLoop::~MessageLoop() {
  WindowRegistry::Instance().RemoveAllOf(*this);
  std::deque<Message> dropped;
  {
    std::lock_guard lock(queueMutex_);
    dropped.swap(queue_);
  }
  dropped.clear();
  close(wakeFd_);
  currentLoop = nullptr;
}

MessageLoop* MessageLoop::Current() { return currentLoop; }

int MessageLoop::Run() {
  assert(IsLoopThread());
  while (Turn()) {
  }
  return exitCode_;
}

bool MessageLoop::RunUntil(const std::function<bool()>& isDone) {
  assert(IsLoopThread());
  while (!isDone()) {
    if (!Turn()) {
      // The quit request belongs to the outer loop as well.
      PostQuit(exitCode_);
      return false;
    }
  }
  return true;
}

void MessageLoop::Serve(const std::function<bool()>& isDone) {
  assert(IsLoopThread());
  bool isQuitMet = false;
  while (!isDone()) {
    isQuitMet = !Turn() || isQuitMet;
  }
  if (isQuitMet) {
    PostQuit(exitCode_);
  }
}

bool MessageLoop::Turn() {
  WaitForWork();
  FireDueTimers();
  if (!DispatchQueued()) {
    return false;
  }
  if (idle_) {
    idle_();
  }
  return true;
}

void MessageLoop::PostQuit(int exitCode) { Enqueue({kQuitTarget, WM_QUIT, static_cast<WPARAM>(exitCode), 0, {}}); }

void MessageLoop::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Enqueue({hwnd, message, wParam, lParam, {}});
}

void MessageLoop::PostTask(HWND hwnd, std::function<void()> task) {
  Enqueue({hwnd, 0, 0, 0, std::move(task)});
}

void MessageLoop::Enqueue(Message message) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(message));
  }
  const std::uint64_t one = 1;
  // Cannot block (non-blocking eventfd) and cannot meaningfully fail.
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void MessageLoop::SetIdleHandler(std::function<void()> idle) { idle_ = std::move(idle); }

void MessageLoop::WatchReadable(int fd, std::function<void()> onReadable) {
  StopWatching(fd);
  watches_.push_back({fd, std::move(onReadable)});
}

void MessageLoop::StopWatching(int fd) {
  std::erase_if(watches_, [fd](const Watch& watch) { return watch.fd == fd; });
}

void MessageLoop::SetTimer(HWND hwnd, UINT_PTR id, std::chrono::milliseconds interval,
                           std::chrono::milliseconds tolerance) {
  KillTimer(hwnd, id);
  timers_.push_back({hwnd, id, interval, tolerance, std::chrono::steady_clock::now() + interval});
}

bool MessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
  return std::erase_if(timers_, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; }) > 0;
}

void MessageLoop::KillTimersOf(HWND hwnd) {
  std::erase_if(timers_, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

int MessageLoop::PollTimeoutMs() const {
  if (timers_.empty()) {
    return -1;
  }
  const auto latest = [](const Timer& timer) { return timer.due + timer.tolerance; };
  const auto nextWake = latest(*std::min_element(
      timers_.begin(), timers_.end(), [&latest](const Timer& a, const Timer& b) { return latest(a) < latest(b); }));
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextWake - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, INT_MAX));
}

void MessageLoop::WaitForWork() {
  std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
  for (const Watch& watch : watches_) {
    fds.push_back({watch.fd, POLLIN, 0});
  }
  // A nested loop started by a queued message finds the wake-up already
  // taken by the turn that runs it: what is queued must not wait.
  bool isQueueEmpty = false;
  {
    std::lock_guard lock(queueMutex_);
    isQueueEmpty = queue_.empty();
  }
  if (poll(fds.data(), fds.size(), isQueueEmpty ? PollTimeoutMs() : 0) <= 0) {
    return;  // timeout, or a signal: the caller looks at timers and the queue anyway
  }
  std::uint64_t wakeUps = 0;
  [[maybe_unused]] const auto drained = read(wakeFd_, &wakeUps, sizeof wakeUps);
  // Copied: a callback may change the watch list.
  const std::vector<Watch> watches = watches_;
  for (std::size_t i = 0; i < watches.size(); ++i) {
    if (fds[i + 1].revents != 0) {
      watches[i].onReadable();
    }
  }
}

void MessageLoop::FireDueTimers() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<HWND, UINT_PTR>> due;
  for (Timer& timer : timers_) {
    if (timer.due <= now) {
      due.emplace_back(timer.hwnd, timer.id);
      timer.due = now + timer.interval;
    }
  }
  for (const auto& [hwnd, id] : due) {
    // A handler of an earlier timer may have killed this one.
    const bool stillSet = std::any_of(timers_.begin(), timers_.end(), [&, h = hwnd, i = id](const Timer& timer) {
      return timer.hwnd == h && timer.id == i;
    });
    if (stillSet) {
      Deliver(hwnd, WM_TIMER, id, 0);
    }
  }
}

bool MessageLoop::DispatchQueued() {
  std::size_t pending = 0;
  {
    std::lock_guard lock(queueMutex_);
    pending = queue_.size();
  }
  // Only what was queued at the start of the turn, so a window that keeps
  // posting to itself cannot starve timers and descriptors. A nested loop
  // run by one of them (a modal dialog) may take the rest meanwhile.
  for (; pending > 0; --pending) {
    Message message;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) {
        break;
      }
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    if (message.hwnd == kQuitTarget && message.message == WM_QUIT) {
      exitCode_ = static_cast<int>(message.wParam);
      return false;
    }
    if (message.task) {
      if (WindowRegistry::Instance().Find(message.hwnd)) {
        message.task();
      }
      continue;
    }
    Deliver(message.hwnd, message.message, message.wParam, message.lParam);
  }
  return true;
}

LRESULT MessageLoop::Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window may have gone since the message was queued.
  const auto window = WindowRegistry::Instance().Find(hwnd);
  if (!window) {
    return 0;
  }
  return (*window->proc)(hwnd, message, wParam, lParam);
}

}  // namespace os
