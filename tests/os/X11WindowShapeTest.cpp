// Translucent windows: cut to what they draw, for drawing and for the
// pointer, with or without a compositor, and while a compositor holds its
// selection without compositing (as KWin does for a full-screen game).
// Also the size and position hints of managed windows.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ChildProcess.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "X11Display.h"
#include "X11DisplayTest.h"
#include "X11Window.h"

namespace os {
namespace {

using namespace std::chrono_literals;

constexpr SIZE kSize{100, 60};
constexpr RECT kPlace{200, 100, 200 + kSize.cx, 100 + kSize.cy};
// The one opaque part of the window's picture, in window coordinates.
constexpr RECT kOpaque{10, 10, 40, 40};
constexpr POINT kInsideOpaque{20, 20};
constexpr POINT kBesideOpaque{70, 30};

// A premultiplied ARGB picture, transparent but for one opaque rectangle.
std::vector<std::uint32_t> PictureWith(const RECT& opaque) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSize.cx * kSize.cy), 0);
  for (int y = opaque.top; y < opaque.bottom; ++y) {
    for (int x = opaque.left; x < opaque.right; ++x) {
      pixels[static_cast<std::size_t>(y * kSize.cx + x)] = 0xFF3060A0;
    }
  }
  return pixels;
}

// The rectangles of one of a window's shapes, as another client sees them.
std::vector<RECT> ShapeOf(Display* probe, HWND hwnd, int kind) {
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(probe, static_cast<Window>(hwnd), kind, &count, &ordering);
  std::vector<RECT> shape;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    shape.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  XFree(rectangles);
  return shape;
}

bool IsCut(Display* probe, HWND hwnd) {
  int bounding = 0;
  int clip = 0;
  int ignored = 0;
  unsigned int size = 0;
  XShapeQueryExtents(probe, static_cast<Window>(hwnd), &bounding, &ignored, &ignored, &size, &size, &clip, &ignored,
                     &ignored, &size, &size);
  return bounding != 0;
}

// A private X server without a window manager (nothing here needs one),
// per test the probe (another client, as the game would be), and a window whose procedure paints
// `picture_` as the toolkit does: shape first, then pixels.
class X11WindowShapeTest : public testing_support::X11DisplayTest<> {
 protected:
  void TearDown() override {
    window_.reset();
    X11DisplayTest::TearDown();
  }

  X11Window& MakeShownWindow(const WindowStyle& style) {
    window_ = X11Window::Create(*display_, kPlace, style, "shape test",
                                [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                                  if (message == WM_PAINT) {
                                    Paint({0, 0, kSize.cx, kSize.cy});
                                  } else if (message == WM_LBUTTONDOWN) {
                                    ++clicks_;
                                  }
                                  return 0;
                                });
    EXPECT_NE(window_, nullptr);
    ShowWindow(window_->Handle(), SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window_->Handle()); }));
    return *window_;
  }

  void Paint(const RECT& area) {
    const auto* pixels = reinterpret_cast<const unsigned char*>(picture_.data());
    window_->UpdateShape(pixels, kSize.cx * 4, kSize, area);
    window_->PutImage(pixels, kSize.cx * 4, area);
  }

  ::testing::AssertionResult HasShape(const std::vector<RECT>& expected) {
    const HWND hwnd = window_->Handle();
    if (PumpUntil([&] {
          return ShapeOf(probe_, hwnd, ShapeBounding) == expected && ShapeOf(probe_, hwnd, ShapeInput) == expected;
        })) {
      return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "bounding shape:";
    for (const RECT& r : ShapeOf(probe_, hwnd, ShapeBounding)) {
      failure << " " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
    return failure;
  }

  // Clicks a point of the window (window coordinates) with xdotool.
  static bool ClickAt(POINT point) {
    const std::string command = "xdotool mousemove " + std::to_string(kPlace.left + point.x) + " " +
                                std::to_string(kPlace.top + point.y) + " click 1";
    return std::system(command.c_str()) == 0;
  }

  std::unique_ptr<X11Window> window_;
  std::vector<std::uint32_t> picture_ = PictureWith(kOpaque);
  int clicks_ = 0;
};

// Who holds the compositor's selection while the window is shown.
enum class Compositor { kNone, kXcompmgr, kSuspended };

// A client that owns _NET_WM_CM_S0 and composites nothing: a compositor
// that stopped compositing for a full-screen game but kept its selection.
class SuspendedCompositor {
 public:
  explicit SuspendedCompositor(Display* display) : display_(display) {
    owner_ = XCreateSimpleWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False), owner_, CurrentTime);
    XSync(display, False);
  }
  ~SuspendedCompositor() {
    XDestroyWindow(display_, owner_);
    XSync(display_, False);
  }
  SuspendedCompositor(const SuspendedCompositor&) = delete;
  SuspendedCompositor& operator=(const SuspendedCompositor&) = delete;

 private:
  Display* display_;
  Window owner_;
};

// What the screen shows at a point of the root, 0xRRGGBB.
std::uint32_t ScreenAt(Display* display, POINT point) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return 0;
  }
  const std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

TEST_F(X11WindowShapeTest, ATranslucentWindowIsCutToWhatItDrawsWhateverHoldsTheCompositorSelection) {
  constexpr std::uint32_t kBelowColour = 0x204080;
  // Another client's window below ours, as the game's would be.
  const Window below = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), kPlace.left - 50, kPlace.top - 50,
                                           300, 200, 0, 0, kBelowColour);
  XSelectInput(probe_, below, ButtonPressMask);
  XMapWindow(probe_, below);
  XSync(probe_, False);
  const auto clickReachesBelow = [&] {
    XEvent event;
    while (XCheckTypedWindowEvent(probe_, below, ButtonPress, &event) != 0) {
    }
    return ClickAt(kBesideOpaque) && testing_support::WaitFor([&] {
             return XCheckTypedWindowEvent(probe_, below, ButtonPress, &event) != 0;
           });
  };
  const POINT besideOnScreen{kPlace.left + kBesideOpaque.x, kPlace.top + kBesideOpaque.y};

  for (const Compositor compositor : {Compositor::kNone, Compositor::kXcompmgr, Compositor::kSuspended}) {
    SCOPED_TRACE(static_cast<int>(compositor));
    std::optional<testing_support::ChildProcess> xcompmgr;
    std::optional<SuspendedCompositor> suspended;
    if (compositor == Compositor::kXcompmgr) {
      xcompmgr.emplace(std::vector<std::string>{"xcompmgr"});
      ASSERT_TRUE(xcompmgr->IsStarted());
    } else if (compositor == Compositor::kSuspended) {
      suspended.emplace(probe_);
    }
    // Shown afresh, and the compositor's selection changed meanwhile.
    MakeShownWindow({.popup = true, .translucent = true});
    EXPECT_TRUE(HasShape({kOpaque}));
    if (compositor != Compositor::kXcompmgr) {
      // Nothing blends the window: beside what it draws the window below shows, never black.
      EXPECT_TRUE(PumpUntil([&] { return ScreenAt(probe_, besideOnScreen) == kBelowColour; }))
          << std::hex << ScreenAt(probe_, besideOnScreen);
    }
    EXPECT_TRUE(clickReachesBelow()) << "a click beside what the window draws";
    const int clicks = clicks_;
    ASSERT_TRUE(ClickAt(kInsideOpaque));
    EXPECT_TRUE(PumpUntil([&] { return clicks_ == clicks + 1; })) << "a click on what it draws";
    if (compositor == Compositor::kSuspended) {
      break;  // the window stays for the repaint below
    }
    window_.reset();
  }

  // A repaint that draws elsewhere moves the cut with it.
  picture_ = PictureWith({50, 20, 90, 30});
  Paint({0, 0, kSize.cx, kSize.cy});
  EXPECT_TRUE(HasShape({{50, 20, 90, 30}}));
  XDestroyWindow(probe_, below);
  XSync(probe_, False);
}

// The opacity setting goes down to 10 %: what the window draws at full
// alpha still shows at that opacity, the faint fringe of edges does not.
TEST_F(X11WindowShapeTest, WhatTheLowestOpacityLeavesOfAPictureStillShows) {
  struct Case {
    std::uint32_t pixel;
    std::vector<RECT> shape;
  };
  const Case cases[] = {
      {0xFF3060A0, {kOpaque}},
      {0x19050A10, {kOpaque}},  // alpha 25: opaque art at 10 % opacity
      {0x0F030609, {}},         // alpha 15: an anti-aliased fringe at that opacity
  };
  MakeShownWindow({.popup = true, .translucent = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    picture_ = PictureWith(kOpaque);
    std::replace(picture_.begin(), picture_.end(), 0xFF3060A0u, c.pixel);
    Paint({0, 0, kSize.cx, kSize.cy});
    EXPECT_TRUE(HasShape(c.shape));
  }
}

// A repaint of part of the window changes the cut in that part alone.
TEST_F(X11WindowShapeTest, APartialRepaintChangesTheCutOnlyWhereItPainted) {
  MakeShownWindow({.popup = true, .translucent = true});
  ASSERT_TRUE(HasShape({kOpaque}));
  const auto fill = [this](const RECT& rect, std::uint32_t pixel) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      std::fill_n(picture_.begin() + y * kSize.cx + rect.left, rect.Width(), pixel);
    }
  };
  const RECT repainted{50, 40, kSize.cx, kSize.cy};
  fill({60, 45, 80, 55}, 0xFF3060A0);
  Paint(repainted);
  EXPECT_TRUE(HasShape({kOpaque, {60, 45, 80, 55}})) << "grown";
  fill({60, 45, 80, 55}, 0);
  fill({65, 45, 70, 55}, 0xFF3060A0);
  Paint(repainted);
  EXPECT_TRUE(HasShape({kOpaque, {65, 45, 70, 55}})) << "shrunk";

  // Two areas of one repaint side by side: their bands interleave.
  fill({20, 45, 30, 55}, 0xFF3060A0);
  fill({65, 45, 70, 55}, 0);
  fill({75, 45, 85, 55}, 0xFF3060A0);
  const std::vector<RECT> both{repainted, {0, 40, 50, kSize.cy}};
  const auto* pixels = reinterpret_cast<const unsigned char*>(picture_.data());
  window_->UpdateShape(pixels, kSize.cx * 4, kSize, both);
  window_->PutImage(pixels, kSize.cx * 4, both);
  EXPECT_TRUE(HasShape({kOpaque, {20, 45, 30, 55}, {75, 45, 85, 55}})) << "two areas at once";
}

TEST_F(X11WindowShapeTest, OpaqueWindowsAreNeverCut) {
  X11Window& window = MakeShownWindow({.popup = true});
  Paint({0, 0, kSize.cx, kSize.cy});
  XSync(probe_, False);
  EXPECT_FALSE(IsCut(probe_, window.Handle()));
}

TEST_F(X11WindowShapeTest, ManagedWindowsSayTheirPlaceAndFixedSizeAsTheProgramMovesThem) {
  X11Window& window = MakeShownWindow({.popup = true, .translucent = true, .fixedSize = true});
  const auto hintsAre = [&](const RECT& rect) {
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(probe_, static_cast<Window>(window.Handle()), &hints, &supplied);
    const long wanted = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
    return (hints.flags & wanted) == wanted && hints.x == rect.left && hints.y == rect.top &&
           hints.width == rect.Width() && hints.height == rect.Height() && hints.min_width == rect.Width() &&
           hints.max_width == rect.Width() && hints.min_height == rect.Height() && hints.max_height == rect.Height();
  };
  EXPECT_TRUE(testing_support::WaitFor([&] { return hintsAre(kPlace); }));
  const RECT moved{30, 40, 30 + 288, 40 + 274};
  window.Move(moved);
  EXPECT_TRUE(testing_support::WaitFor([&] { return hintsAre(moved); }));
  window.Resize({570, 475});
  EXPECT_TRUE(testing_support::WaitFor([&] { return hintsAre({30, 40, 30 + 570, 40 + 475}); }));
}

}  // namespace
}  // namespace os
