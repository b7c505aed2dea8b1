#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitFor.h"
#include "WindowApi.h"
#include "WindowRegistry.h"

namespace os {
namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kAsk = WM_USER + 2;

// A message-only window on the test thread's loop that records what it gets.
class MessageLoopTest : public ::testing::Test {
 protected:
  ~MessageLoopTest() override { DestroyWindow(window_); }

  HWND MakeWindow() {
    return CreateMessageWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      received_.push_back({hwnd, message, wParam, lParam});
      return message == kAsk ? static_cast<LRESULT>(wParam * 2) : 0;
    });
  }

  struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  MessageLoop loop_;
  std::vector<Received> received_;
  const HWND window_ = MakeWindow();
};

TEST_F(MessageLoopTest, MessageWindowsLiveApartFromX11Handles) {
  EXPECT_GE(window_, HWND{1} << 32);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_FALSE(RegisterWindow(window_, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }));
  EXPECT_TRUE(RegisterWindow(0x1a00007, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }));
  EXPECT_FALSE(RegisterWindow(0x1a00007, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }));
  EXPECT_TRUE(DestroyWindow(0x1a00007));
}

TEST_F(MessageLoopTest, PostsFromOtherThreadsArriveInOrderAndQuitEndsTheLoop) {
  std::thread poster([&] {
    for (WPARAM i = 0; i < 100; ++i) {
      EXPECT_TRUE(PostMessage(window_, kPing, i, -static_cast<LPARAM>(i)));
    }
    loop_.PostQuit(7);
  });
  EXPECT_EQ(loop_.Run(), 7);
  poster.join();
  ASSERT_EQ(received_.size(), 100u);
  for (WPARAM i = 0; i < 100; ++i) {
    EXPECT_EQ(received_[i].wParam, i);
    EXPECT_EQ(received_[i].lParam, -static_cast<LPARAM>(i));
  }
}

// A modal dialog's loop: timers and posted messages keep running inside it,
// and a quit request ends both it and the outer loop.
TEST_F(MessageLoopTest, NestedLoopKeepsTimersAndPostsRunningAndPassesQuitOutward) {
  int ticks = 0;
  bool isDone = false;
  const HWND modal = CreateMessageWindow([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER && ++ticks == 3) {
      PostMessage(window_, kPing, 1, 0);
      KillTimer(hwnd, 1);
    }
    return 0;
  });
  const HWND opener = CreateMessageWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kAsk) {
      SetTimer(modal, 1, 1);
      EXPECT_TRUE(loop_.RunUntil([&] { return !received_.empty(); }));
      isDone = true;
      PostMessage(window_, kPing, 2, 0);
      loop_.PostQuit(3);
      EXPECT_FALSE(loop_.RunUntil([] { return false; }));
    }
    return 0;
  });
  PostMessage(opener, kAsk, 0, 0);
  EXPECT_EQ(loop_.Run(), 3);
  EXPECT_TRUE(isDone);
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[1].wParam, 2u);
  DestroyWindow(modal);
  DestroyWindow(opener);
}

// A task that runs a modal dialog's loop: the nested loop handles what was
// queued behind the task, and the outer loop goes on with what is left.
TEST_F(MessageLoopTest, ANestedLoopInATaskTakesTheMessagesQueuedBehindIt) {
  std::atomic<bool> isNestedDone = false;
  ASSERT_TRUE(PostTask(window_, [&] {
    EXPECT_TRUE(loop_.RunUntil([this] { return received_.size() == 3; }));
    isNestedDone = true;
  }));
  for (WPARAM i = 1; i <= 3; ++i) {
    EXPECT_TRUE(PostMessage(window_, kPing, i, 0));
  }
  std::thread quitter([&] {
    testing_support::WaitFor([&] { return isNestedDone.load(); });
    PostMessage(window_, kPing, 4, 0);
    loop_.PostQuit(0);
  });
  loop_.Run();
  quitter.join();
  ASSERT_EQ(received_.size(), 4u);
  for (WPARAM i = 0; i < 4; ++i) {
    EXPECT_EQ(received_[i].wParam, i + 1);
  }
}

TEST_F(MessageLoopTest, SendWaitsForTheAnswerFromAnotherThreadAndCallsDirectlyOnItsOwn) {
  EXPECT_EQ(SendMessage(window_, kAsk, 21, 0), 42);
  std::atomic<LRESULT> answer{0};
  std::thread asker([&] {
    answer = SendMessage(window_, kAsk, 50, 0);
    loop_.PostQuit(0);
  });
  loop_.Run();
  asker.join();
  EXPECT_EQ(answer, 100);
}

// A sent task runs on the window's thread, whichever thread sends it; one
// whose window goes before it ran answers 0, dropped with what it captured.
TEST_F(MessageLoopTest, SentTasksRunOnTheWindowsThreadOrAnswerZeroOnceDropped) {
  const std::thread::id loopThread = std::this_thread::get_id();
  EXPECT_EQ(SendTask(window_, [&] { return LRESULT{std::this_thread::get_id() == loopThread ? 1 : 2}; }), 1);

  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] {
    answer = SendTask(window_, [&] { return LRESULT{std::this_thread::get_id() == loopThread ? 3 : 4}; });
    loop_.PostQuit(0);
  });
  loop_.Run();
  sender.join();
  EXPECT_EQ(answer, 3);

  // The window goes while the task is on its way, queued or not yet.
  const HWND doomed = MakeWindow();
  const auto captured = std::make_shared<int>(0);
  answer = -1;
  std::atomic<bool> isSending{false};
  std::thread dropped([&, task = std::function<LRESULT()>([captured] { return LRESULT{5}; })]() mutable {
    isSending = true;
    answer = SendTask(doomed, std::move(task));
  });
  EXPECT_TRUE(testing_support::WaitFor([&] { return isSending.load(); }));
  EXPECT_TRUE(DestroyWindow(doomed));
  PostQuitMessage(0);
  loop_.Run();
  dropped.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(SendTask(doomed, [] { return LRESULT{6}; }), 0);
}

// A thread that waits for the loop is served to its end even with a quit
// request ahead of it, and the quit still reaches the outer loop after.
TEST_F(MessageLoopTest, ServingAWaitingThreadGetsPastAQuitAndKeepsItForTheOuterLoop) {
  loop_.PostQuit(4);
  std::atomic<bool> isFinished{false};
  std::thread waiter([&] {
    SendTask(window_, [] { return LRESULT{1}; });
    isFinished = true;
    PostTask(window_, [] {});  // wakes the loop to see it
  });
  loop_.Serve([&] { return isFinished.load(); });
  EXPECT_TRUE(isFinished);
  EXPECT_EQ(loop_.Run(), 4);
  loop_.RunUntil([&] { return isFinished.load(); });  // a waiter left unserved ends here
  waiter.join();
}

TEST_F(MessageLoopTest, MessagesToGoneWindowsAreRefusedOrDropped) {
  const HWND doomed = MakeWindow();
  EXPECT_TRUE(PostMessage(doomed, kPing, 1, 0));
  EXPECT_TRUE(DestroyWindow(doomed));  // gets WM_DESTROY at once
  EXPECT_FALSE(PostMessage(doomed, kPing, 2, 0));
  EXPECT_EQ(SendMessage(doomed, kAsk, 3, 0), 0);
  EXPECT_FALSE(IsWindow(doomed));
  PostQuitMessage(0);
  loop_.Run();
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].message, WM_DESTROY);
}

// Tasks run on the loop thread in turn with messages; a task whose window
// went before it ran is destroyed unrun, and what it captured with it.
TEST_F(MessageLoopTest, TasksRunInOrderWithMessagesAndDieWithTheirWindow) {
  constexpr UINT kTaskRan = WM_USER + 3;
  const HWND doomed = MakeWindow();
  const auto captured = std::make_shared<int>(0);
  std::thread::id ranOn;
  std::thread poster([&] {
    EXPECT_TRUE(PostMessage(window_, kPing, 1, 0));
    EXPECT_TRUE(PostTask(window_, [&] {
      ranOn = std::this_thread::get_id();
      received_.push_back({window_, kTaskRan, 0, 0});
    }));
    EXPECT_TRUE(PostMessage(window_, kPing, 2, 0));
    EXPECT_TRUE(PostTask(doomed, [&, captured] { received_.push_back({doomed, kTaskRan, 0, 0}); }));
  });
  poster.join();
  EXPECT_EQ(captured.use_count(), 2);
  EXPECT_TRUE(DestroyWindow(doomed));  // its WM_DESTROY is recorded at once
  EXPECT_FALSE(PostTask(doomed, [] {}));
  PostQuitMessage(0);
  loop_.Run();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(captured.use_count(), 1);
  std::vector<UINT> order;
  for (const Received& each : received_) {
    order.push_back(each.message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_DESTROY, kPing, kTaskRan, kPing}));
}

TEST_F(MessageLoopTest, TimersRepeatUntilKilledAndBelongToTheirWindow) {
  ASSERT_TRUE(SetTimer(window_, 9, 5));
  int ticks = 0;
  const HWND counter = CreateMessageWindow([&](HWND hwnd, UINT message, WPARAM id, LPARAM) {
    if (message == WM_TIMER && id == 9 && ++ticks == 3) {
      KillTimer(hwnd, 9);
      PostQuitMessage(0);
    }
    return LRESULT{0};
  });
  ASSERT_TRUE(SetTimer(counter, 9, 2));
  EXPECT_FALSE(KillTimer(counter, 10));
  loop_.Run();
  EXPECT_EQ(ticks, 3);
  DestroyWindow(counter);
  for (const Received& r : received_) {
    EXPECT_EQ(r.message, WM_TIMER);
    EXPECT_EQ(r.wParam, 9u);
  }
}

// A timer with a tolerance comes with the loop's other work: here the only
// other work is a plain timer, so it comes once, with that one, however
// often it was due before. With nothing else to ride on, it comes by itself.
TEST_F(MessageLoopTest, CoalescableTimersComeWithOtherWorkOrAtTheEndOfTheirTolerance) {
  constexpr WPARAM kRiding = 4;
  constexpr WPARAM kPlain = 5;
  ASSERT_TRUE(SetCoalescableTimer(window_, kRiding, 1, 3'600'000));
  ASSERT_TRUE(SetTimer(window_, kPlain, 50));
  loop_.RunUntil([&] { return !received_.empty() && received_.back().wParam == kPlain; });
  KillTimer(window_, kPlain);
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].wParam, kRiding);

  received_.clear();
  ASSERT_TRUE(SetCoalescableTimer(window_, kRiding, 1, 20));
  loop_.RunUntil([&] { return !received_.empty(); });
  EXPECT_EQ(received_[0].wParam, kRiding);
}

TEST_F(MessageLoopTest, TimersAndDestroyOnlyFromTheOwningThread) {
  std::thread other([&] {
    EXPECT_FALSE(SetTimer(window_, 1, 10));
    EXPECT_FALSE(DestroyWindow(window_));
  });
  other.join();
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(MessageLoopTest, VisibilityIsSharedWithOtherThreads) {
  EXPECT_FALSE(ShowWindow(window_, SW_SHOW));
  std::atomic<bool> seen{false};
  std::thread reader([&] { seen = IsWindowVisible(window_); });
  reader.join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ShowWindow(window_, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window_));
}

TEST_F(MessageLoopTest, WatchedDescriptorAndThenTheIdleHookRunOnTheLoop) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string got;
  loop_.WatchReadable(pipeFds[0], [&] {
    char byte = 0;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 1);
    got.push_back(byte);
  });
  loop_.SetIdleHandler([&] {
    if (!got.empty()) {
      loop_.PostQuit(3);
    }
  });
  std::thread writer([&] { EXPECT_EQ(write(pipeFds[1], "x", 1), 1); });
  EXPECT_EQ(loop_.Run(), 3);
  writer.join();
  EXPECT_EQ(got, "x");
  loop_.StopWatching(pipeFds[0]);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(MessageLoopLifetimeTest, SendersWaitingOnAnEndedLoopGetZero) {
  std::atomic<HWND> window{0};
  std::atomic<bool> sent{false};
  std::atomic<LRESULT> answer{-1};
  std::thread owner([&] {
    MessageLoop loop;
    window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{5}; });
    testing_support::WaitFor([&] { return sent.load(); });
    // The loop ends without running: a send queued meanwhile is answered 0.
  });
  ASSERT_TRUE(testing_support::WaitFor([&] { return window != 0; }));
  std::thread sender([&] {
    sent = true;
    answer = SendMessage(window, kAsk, 1, 0);
  });
  owner.join();
  sender.join();
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace os
