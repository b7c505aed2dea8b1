#include "engine/UiTaskQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "MessageLoop.h"
#include "PumpUntil.h"

namespace browser::engine {
namespace {

class UiTaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(queue_.Open()); }

  os::MessageLoop loop_;
  UiTaskQueue queue_;
};

TEST_F(UiTaskQueueTest, TasksFromAWorkerRunOnTheUiThreadInTheOrderPosted) {
  std::vector<int> ran;
  bool isAlwaysUiThread = true;
  bool isWorkerOffUiThread = false;
  std::thread worker([&] {
    isWorkerOffUiThread = !queue_.IsUiThread();
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(queue_.Post([&, i] {
        isAlwaysUiThread = isAlwaysUiThread && queue_.IsUiThread();
        ran.push_back(i);
      }));
    }
  });
  worker.join();
  EXPECT_TRUE(testing_support::PumpUntil(loop_, [&] { return ran.size() == 100; }));
  EXPECT_TRUE(isWorkerOffUiThread);
  EXPECT_TRUE(isAlwaysUiThread);
  for (int i = 0; i < static_cast<int>(ran.size()); ++i) {
    EXPECT_EQ(ran[i], i);
  }
}

TEST_F(UiTaskQueueTest, RunPendingReturnsOnceWhatWasPostedSoFarRan) {
  int ran = 0;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      queue_.Post([&] { ++ran; });
    }
  }).join();
  queue_.Post([&] { ++ran; });
  queue_.RunPending();
  EXPECT_EQ(ran, 4);

  // A quit request ahead of the tasks stays for the loop's own Run.
  loop_.PostQuit(3);
  queue_.Post([&] { ++ran; });
  queue_.RunPending();
  EXPECT_EQ(ran, 5);
  EXPECT_EQ(loop_.Run(), 3);
}

// Tasks still on their way when the queue closes, and any a worker posts
// after, never run, and what they captured is let go.
TEST_F(UiTaskQueueTest, AfterCloseTasksAreDroppedWithWhatTheyCaptured) {
  const auto queued = std::make_shared<int>(0);
  const auto late = std::make_shared<int>(0);
  bool hasRun = false;
  std::thread([&] { EXPECT_TRUE(queue_.Post([&, queued] { hasRun = true; })); }).join();
  queue_.Close();
  bool isLatePosted = true;
  std::thread([&] { isLatePosted = queue_.Post([&, late] { hasRun = true; }); }).join();
  EXPECT_FALSE(isLatePosted);
  EXPECT_EQ(late.use_count(), 1);
  EXPECT_TRUE(testing_support::PumpUntil(loop_, [&] { return queued.use_count() == 1; }));
  EXPECT_FALSE(hasRun);
}

}  // namespace
}  // namespace browser::engine
