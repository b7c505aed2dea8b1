#include "engine/IdleCountdown.h"

#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "PumpUntil.h"

namespace browser::engine {
namespace {

// Count-downs of no idle time: each fires at the loop's next timer turn, in
// the order they started, so a later one that fired tells that an earlier
// one had its chance.
class IdleCountdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    countdown_.Open(0, [this] { ++idled_; });
    marker_.Open(0, [this] { ++markerIdled_; });
  }

  // Turns the loop until the marker's own count-down, started now, fired.
  bool PumpPastMarker() {
    const int before = markerIdled_;
    marker_.Update(true);
    return testing_support::PumpUntil(loop_, [&] { return markerIdled_ > before; });
  }

  os::MessageLoop loop_;
  IdleCountdown countdown_;
  IdleCountdown marker_;
  int idled_ = 0;
  int markerIdled_ = 0;
};

TEST_F(IdleCountdownTest, KeptIdleItFiresOnceAndAgainOnlyWhenStartedAgain) {
  countdown_.Update(true);
  countdown_.Update(true);
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 1);
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 1);

  countdown_.Update(true);
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 2);
}

TEST_F(IdleCountdownTest, NeededAgainOrClosedItNeverFires) {
  countdown_.Update(true);
  countdown_.Update(false);
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 0);

  countdown_.Update(true);
  countdown_.Close();
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 0);

  countdown_.Update(true);  // closed: no window to count on
  ASSERT_TRUE(PumpPastMarker());
  EXPECT_EQ(idled_, 0);
}

}  // namespace
}  // namespace browser::engine
