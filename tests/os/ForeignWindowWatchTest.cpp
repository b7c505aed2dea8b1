// Notices of another client's window: its moves, resizes and end.
#include "ForeignWindowWatch.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "WindowApi.h"
#include "X11Display.h"
#include "X11DisplayTest.h"

namespace os {
namespace {

using namespace std::chrono_literals;

// A private X server without a window manager: the test's second client,
// the probe, frames its own window, as a window manager would.
class ForeignWindowWatchTest : public testing_support::X11DisplayTest<> {
 protected:
  void TearDown() override {
    watch_.reset();
    X11DisplayTest::TearDown();
  }

  Window MakeWindow(Window parent, int x) {
    const Window window = XCreateSimpleWindow(probe_, parent, x, 10, 200, 100, 0, 0, 0);
    XMapWindow(probe_, window);
    return window;
  }

  void Watch(Window window) {
    watch_ = std::make_unique<ForeignWindowWatch>(
        *display_, window,
        [this](const std::optional<RECT>& announced) {
          ++changes_;
          announced_ = announced;
        });
    // The watch's event selection reaches the server before anything the
    // other client does next.
    XSync(display_->Connection(), False);
  }

  // What the probe did reaches the server before the loop looks.
  bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
    XSync(probe_, False);
    return X11DisplayTest::PumpUntil(condition, deadline);
  }

  std::unique_ptr<ForeignWindowWatch> watch_;
  int changes_ = 0;
  std::optional<RECT> announced_;
};

// A window manager moving a frame tells the client its new place on the
// root; the server's own notices give it in the parent, and are no such word.
TEST_F(ForeignWindowWatchTest, OnlyTheWindowManagersNoticeAnnouncesTheClientArea) {
  const Window root = DefaultRootWindow(probe_);
  const Window frame = MakeWindow(root, 0);
  const Window client = MakeWindow(frame, 0);
  XSync(probe_, False);
  Watch(client);

  XConfigureEvent notice{};
  notice.type = ConfigureNotify;
  notice.event = client;
  notice.window = client;
  notice.x = 300;
  notice.y = 250;
  notice.width = 200;
  notice.height = 100;
  notice.border_width = 2;
  XSendEvent(probe_, client, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&notice));
  ASSERT_TRUE(PumpUntil([&] { return changes_ == 1; }));
  EXPECT_EQ(announced_, (RECT{302, 252, 502, 352})) << "the client area lies inside the border";

  XResizeWindow(probe_, client, 150, 80);
  ASSERT_TRUE(PumpUntil([&] { return changes_ == 2; }));
  EXPECT_EQ(announced_, std::nullopt);
}

}  // namespace
}  // namespace os
