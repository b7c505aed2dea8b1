#include "Clock.h"

namespace os {

std::int64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool SystemClock::SleepFor(std::chrono::milliseconds duration, StopFlag& stop) {
  return !stop.WaitFor(duration);
}

}  // namespace os
