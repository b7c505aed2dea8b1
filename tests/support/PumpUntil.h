#pragma once

#include <chrono>
#include <functional>

#include "MessageLoop.h"

namespace testing_support {

// Runs `loop` (the calling thread's) until `condition` holds or the deadline
// passes; returns whether it held. The condition is checked after every turn
// of the loop, and a timer makes a turn at least every few milliseconds, so a
// quiet loop still meets its deadline. A quit request stops the pump early and
// stays queued for the loop's own Run.
bool PumpUntil(os::MessageLoop& loop, const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds{5});

}  // namespace testing_support
