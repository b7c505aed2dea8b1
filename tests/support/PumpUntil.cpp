/*
 * Bounds a run of the message loop by a deadline, using a short-lived message window whose 5 ms
 * timer keeps the loop turning.
 */
#include "PumpUntil.h"

#include "WindowApi.h"

namespace testing_support {

namespace {

constexpr os::UINT kTickMilliseconds = 5;

}  // namespace

bool PumpUntil(os::MessageLoop& loop, const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  const os::HWND ticker = os::CreateMessageWindow([](os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return os::LRESULT{0}; });
  os::SetTimer(ticker, 1, kTickMilliseconds);
  loop.RunUntil([&] { return condition() || std::chrono::steady_clock::now() >= end; });
  os::DestroyWindow(ticker);
  // Asked afresh, as the deadline or a quit may have ended the run.
  return condition();
}

}  // namespace testing_support
