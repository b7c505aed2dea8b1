// Raisings among the root's children: another client's window raised over
// ours or mapped, framed or not, is told; moves, restacks below ours and
// our own windows are not.
#include "StackingWatch.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>

#include "X11DisplayTest.h"
#include "WindowApi.h"
#include "X11Window.h"

namespace os {
namespace {

using namespace std::chrono_literals;

// A private X server without a window manager: the probe, another client,
// frames its own windows as a window manager would.
class StackingWatchTest : public testing_support::X11DisplayTest<> {
 protected:
  Window MakeWindow(Window parent, int x) {
    const Window window = XCreateSimpleWindow(probe_, parent, x, 10, 200, 100, 0, 0, 0);
    XMapWindow(probe_, window);
    return window;
  }
  // What the probe did reaches the server before the loop looks.
  bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
    XSync(probe_, False);
    return X11DisplayTest::PumpUntil(condition, deadline);
  }
  // Whether the raisings told stay at `count` for a while.
  bool StaysAt(int count) { return !PumpUntil([&] { return raised_ != count; }, 150ms); }

  int raised_ = 0;
};

TEST_F(StackingWatchTest, AnotherClientsWindowRaisedOverOursOrMappedIsToldTheRestIsNot) {
  const Window root = DefaultRootWindow(probe_);
  const Window frame = MakeWindow(root, 0);
  MakeWindow(frame, 0);  // the client inside the frame
  const Window plain = MakeWindow(root, 300);
  XSync(probe_, False);
  // Ours on top of them all.
  const std::unique_ptr<X11Window> ours =
      X11Window::Create(*display_, {50, 50, 150, 150}, {.unmanaged = true}, "ours", [](HWND, UINT, WPARAM, LPARAM) {
        return LRESULT{0};
      });
  ASSERT_NE(ours, nullptr);
  ShowWindow(ours->Handle(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(ours->Handle()); }));
  ours->Raise();
  StackingWatch watch(*display_, [this] { ++raised_; });
  XSync(display_->Connection(), False);

  XRaiseWindow(probe_, frame);
  EXPECT_TRUE(PumpUntil([&] { return raised_ == 1; })) << "a frame raised over ours";
  ours->Raise();
  EXPECT_TRUE(StaysAt(1)) << "ours raised";
  XMoveWindow(probe_, plain, 330, 40);
  XResizeWindow(probe_, frame, 220, 120);
  XLowerWindow(probe_, frame);
  EXPECT_TRUE(StaysAt(1)) << "moves, resizes and restacks below ours";
  XRaiseWindow(probe_, plain);
  EXPECT_TRUE(PumpUntil([&] { return raised_ == 2; })) << "a window without a frame raised over ours";
  ours->Raise();
  MakeWindow(root, 600);
  EXPECT_TRUE(PumpUntil([&] { return raised_ == 3; })) << "a window mapped";
}

}  // namespace
}  // namespace os
