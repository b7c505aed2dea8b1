#include "WindowRegistry.h"

namespace os {

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry registry;
  return registry;
}

bool WindowRegistry::Add(HWND hwnd, MessageLoop& loop, WindowProc proc) {
  if (hwnd == 0 || hwnd >= kFirstMessageWindow) {
    return false;
  }
  std::lock_guard lock(mutex_);
  return windows_.try_emplace(hwnd, Entry{&loop, std::make_shared<const WindowProc>(std::move(proc))})
      .second;
}

HWND WindowRegistry::AddMessageWindow(MessageLoop& loop, WindowProc proc) {
  std::lock_guard lock(mutex_);
  const HWND hwnd = nextMessageWindow_++;
  windows_.emplace(hwnd, Entry{&loop, std::make_shared<const WindowProc>(std::move(proc))});
  return hwnd;
}

void WindowRegistry::Remove(HWND hwnd) {
  std::lock_guard lock(mutex_);
  windows_.erase(hwnd);
}

std::vector<HWND> WindowRegistry::RemoveAllOf(const MessageLoop& loop) {
  std::lock_guard lock(mutex_);
  std::vector<HWND> removed;
  std::erase_if(windows_, [&](const auto& item) {
    if (item.second.loop != &loop) {
      return false;
    }
    removed.push_back(item.first);
    return true;
  });
  return removed;
}

std::optional<WindowRegistry::Entry> WindowRegistry::Find(HWND hwnd) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(hwnd);
  if (found == windows_.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool WindowRegistry::SetVisible(HWND hwnd, bool visible) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(hwnd);
  if (found == windows_.end()) {
    return false;
  }
  found->second.visible = visible;
  return true;
}

}  // namespace os
