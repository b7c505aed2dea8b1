#include "AsyncGetPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "SilentListener.h"
#include "WaitFor.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using testing_support::SilentListener;
using testing_support::WaitFor;

// Long enough that only cancellation can end the transfer within the test.
TransferLimits PatientLimits() {
  TransferLimits limits;
  limits.lowSpeedTime = 30s;
  limits.totalTimeout = 30s;
  return limits;
}

TEST(AsyncGetPoolTest, RefusesWorkBeyondItsQueueAndAbandonsEverythingWhenDestroyed) {
  SilentListener silent;
  auto callbacks = std::make_shared<std::atomic<int>>(0);
  const ResponseCallback count = [callbacks](Response) { ++*callbacks; };
  std::optional<AsyncGetPool> pool(std::in_place, 1, 1);

  ASSERT_TRUE(pool->Submit(silent.Url(), count, PatientLimits()));
  ASSERT_TRUE(WaitFor([&] { return silent.HasPendingConnection(); }));
  ASSERT_TRUE(pool->Submit(silent.Url(), count, PatientLimits()));
  EXPECT_FALSE(pool->Submit(silent.Url(), count, PatientLimits()));

  const auto start = std::chrono::steady_clock::now();
  pool.reset();

  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(*callbacks, 0);
}

}  // namespace
}  // namespace net
