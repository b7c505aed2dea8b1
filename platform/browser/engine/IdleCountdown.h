#pragma once

#include <functional>

#include "WindowTypes.h"

namespace browser::engine {

// The engine's idle count-down: `onIdle` runs once the count-down was kept
// running for the idle time, on a timer of a message window of its own.
// UI thread only (its os::MessageLoop owns the window).
class IdleCountdown {
 public:
  IdleCountdown() = default;
  ~IdleCountdown();
  IdleCountdown(const IdleCountdown&) = delete;
  IdleCountdown& operator=(const IdleCountdown&) = delete;

  // `idleSeconds` below 0 count as 0. Without a message window the
  // count-down never runs.
  void Open(int idleSeconds, std::function<void()> onIdle);
  // Ends the window and any count-down.
  void Close();

  // Starts the count-down when `isIdle` and it is not running yet; stops
  // it when not.
  void Update(bool isIdle);

 private:
  void Start();
  void Stop();
  void OnTimer();

  os::HWND window_ = 0;
  unsigned milliseconds_ = 1;
  bool isCounting_ = false;
  std::function<void()> onIdle_;
};

}  // namespace browser::engine
