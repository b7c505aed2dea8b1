/*
 * Turns an idle state into one delayed callback. Open creates a message window for the timer,
 * Update starts or cancels the timer as the caller's idle state changes, and the timer message
 * leads to OnTimer, which runs the callback. `window_` being 0 marks the closed state, in which
 * Update does nothing, so Open has to come first.
 */
#include "engine/IdleCountdown.h"

#include <algorithm>
#include <cstdint>

#include "WindowApi.h"

namespace browser::engine {

namespace {

constexpr std::uintptr_t kTimerId = 1;

}  // namespace

IdleCountdown::~IdleCountdown() { Close(); }

void IdleCountdown::Open(int idleSeconds, std::function<void()> onIdle) {
  Close();
  // Negative seconds become 0, and the result is at least 1 ms: 30 gives 30000, while 0 and -5
  // both give 1.
  milliseconds_ = std::max(static_cast<unsigned>(std::max(idleSeconds, 0)) * 1000u, 1u);
  onIdle_ = std::move(onIdle);
  window_ = os::CreateMessageWindow([this](os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM) -> os::LRESULT {
    if (message == os::WM_TIMER && wParam == kTimerId) {
      OnTimer();
    }
    return 0;
  });
}

void IdleCountdown::Close() {
  if (window_ != 0) {
    os::DestroyWindow(window_);
    window_ = 0;
  }
  isCounting_ = false;
  onIdle_ = nullptr;
}

void IdleCountdown::Update(bool isIdle) {
  if (window_ == 0) {
    return;
  }
  if (!isIdle) {
    Stop();
  } else if (!isCounting_) {
    // Repeated idle updates leave a running timer alone, so they don't push the deadline back.
    Start();
  }
}

void IdleCountdown::Start() {
  os::SetTimer(window_, kTimerId, milliseconds_);
  isCounting_ = true;
}

void IdleCountdown::Stop() {
  if (isCounting_) {
    os::KillTimer(window_, kTimerId);
    isCounting_ = false;
  }
}

void IdleCountdown::OnTimer() {
  // Stopping first makes this fire once per count-down, and lets the callback begin a new one
  // through Update.
  Stop();
  if (onIdle_) {
    onIdle_();
  }
}

}  // namespace browser::engine
