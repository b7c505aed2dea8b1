#pragma once

#include <chrono>
#include <cstdint>

#include "StopFlag.h"

namespace os {

// The one source of time and waiting for worker threads, so tests can run
// hours of waiting in moments. Implementations are safe to use from any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since 1970-01-01 UTC.
  virtual std::int64_t NowMs() = 0;

  // Sleeps for `duration`, or less when `stop` is set meanwhile. Returns
  // false when the sleep ended because of the stop flag.
  virtual bool SleepFor(std::chrono::milliseconds duration, StopFlag& stop) = 0;
};

// Real time: the system clock and real sleeps that a stop flag cuts short.
class SystemClock final : public Clock {
 public:
  std::int64_t NowMs() override;
  bool SleepFor(std::chrono::milliseconds duration, StopFlag& stop) override;
};

}  // namespace os
