#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "MessageLoop.h"
#include "PumpUntil.h"
#include "X11Display.h"
#include "XServerTest.h"

namespace testing_support {

// An XServerTest whose tests also have the program's side: per test the
// thread's message loop and the display connection over it, as the program
// opens them. A suite releases what it made over the display in its own
// TearDown before calling this one.
template <Desktop kDesktop = Desktop{}, class Base = ::testing::Test>
class X11DisplayTest : public XServerTest<kDesktop, Base> {
  using ServerTest = XServerTest<kDesktop, Base>;

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    display_ = os::X11Display::Open(loop_);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    display_.reset();
    ServerTest::TearDown();
  }

  // Runs the loop until `condition` holds or the deadline passes.
  bool PumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds{5}) {
    return testing_support::PumpUntil(loop_, condition, deadline);
  }

  os::MessageLoop loop_;
  std::unique_ptr<os::X11Display> display_;
};

}  // namespace testing_support
