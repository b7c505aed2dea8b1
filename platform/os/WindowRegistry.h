#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "WindowTypes.h"

namespace os {

class MessageLoop;

// The process-wide table of live windows: which loop owns each handle, its
// window procedure and whether it is shown. Any thread may query it.
class WindowRegistry {
 public:
  struct Entry {
    MessageLoop* loop = nullptr;
    std::shared_ptr<const WindowProc> proc;
    bool visible = false;
  };

  static WindowRegistry& Instance();

  // Registers a window of an outside handle space (an X11 id).
  bool Add(HWND hwnd, MessageLoop& loop, WindowProc proc);
  // Registers a message-only window under a fresh handle.
  HWND AddMessageWindow(MessageLoop& loop, WindowProc proc);
  void Remove(HWND hwnd);
  // Removes every window of `loop` and returns their handles.
  std::vector<HWND> RemoveAllOf(const MessageLoop& loop);

  std::optional<Entry> Find(HWND hwnd) const;
  bool SetVisible(HWND hwnd, bool visible);

  // Runs `action` with the owning loop while the registry is locked, so the
  // loop cannot go away meanwhile; false when there is no such window.
  template <typename Action>
  bool WithOwner(HWND hwnd, Action action) const {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(hwnd);
    if (found == windows_.end()) {
      return false;
    }
    action(*found->second.loop);
    return true;
  }

 private:
  static constexpr HWND kFirstMessageWindow = HWND{1} << 32;

  mutable std::mutex mutex_;
  std::unordered_map<HWND, Entry> windows_;
  HWND nextMessageWindow_ = kFirstMessageWindow;
};

}  // namespace os
