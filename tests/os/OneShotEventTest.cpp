#include "OneShotEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "WaitFor.h"

namespace os {
namespace {

using testing_support::WaitFor;

TEST(OneShotEventTest, TheFirstValueSetStays) {
  OneShotEvent<std::string> event;
  EXPECT_EQ(event.Value(), std::nullopt);
  EXPECT_TRUE(event.Set("first"));
  EXPECT_FALSE(event.Set("second"));
  EXPECT_EQ(event.Value(), "first");
  EXPECT_EQ(event.Wait(), "first");
  EXPECT_EQ(event.WaitFor(std::chrono::seconds{0}), "first");
  EXPECT_EQ(event.WaitUnless([] { return true; }), "first") << "a value set first wins over giving up";
}

// A thread waiting in each way, woken by a value set from another thread.
TEST(OneShotEventTest, EveryWayOfWaitingWakesWhenAnotherThreadSets) {
  struct Case {
    const char* name;
    std::function<std::optional<int>(const OneShotEvent<int>&)> wait;
  };
  const Case cases[] = {
      {"Wait", [](const OneShotEvent<int>& event) { return std::optional<int>(event.Wait()); }},
      {"WaitFor", [](const OneShotEvent<int>& event) { return event.WaitFor(std::chrono::minutes{1}); }},
      {"WaitUnless", [](const OneShotEvent<int>& event) { return event.WaitUnless([] { return false; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneShotEvent<int> event;
    std::atomic<bool> isDone{false};
    std::optional<int> got;
    std::thread waiter([&] {
      got = c.wait(event);
      isDone = true;
    });
    EXPECT_FALSE(WaitFor([&] { return isDone.load(); }, std::chrono::milliseconds{100})) << "returned before the value";
    std::thread([&] { event.Set(7); }).join();
    EXPECT_TRUE(WaitFor([&] { return isDone.load(); }));
    waiter.join();
    EXPECT_EQ(got, 7);
  }
}

TEST(OneShotEventTest, ABoundedWaitEndsWithoutAValue) {
  const OneShotEvent<int> event;
  EXPECT_EQ(event.WaitFor(std::chrono::milliseconds{20}), std::nullopt);
}

TEST(OneShotEventTest, AWaiterGivesUpOnceItsConditionHoldsAndALaterValueChangesNothingForIt) {
  OneShotEvent<int> event;
  std::atomic<bool> isGivenUp{false};
  std::atomic<bool> isDone{false};
  std::optional<int> got = 0;
  std::thread waiter([&] {
    got = event.WaitUnless([&] { return isGivenUp.load(); });
    isDone = true;
  });
  isGivenUp = true;
  EXPECT_TRUE(WaitFor([&] { return isDone.load(); }));
  event.Set(3);  // frees the waiter in any case
  waiter.join();
  EXPECT_EQ(got, std::nullopt);
  EXPECT_EQ(event.Value(), 3);
}

}  // namespace
}  // namespace os
