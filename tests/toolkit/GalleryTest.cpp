// The gallery: a layout with every control and skin kind, shown under a
// real X server and window manager, driven with xdotool and checked pixel by
// pixel on the host's canvas. It also saves screenshots for people to look at.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "SAnimateImgWnd.h"
#include "SHostWnd.h"
#include "ToolkitEnvironment.h"
#include "WaitFor.h"

// Drives one gallery window per test and reads its state back from the canvas, from the controls
// or, for translucency, from the X screen. The suite shares one environment, while the window is
// created and shown afresh in SetUp. Input goes out through an xdotool process and returns as X
// events, so its effects are awaited with PumpUntil, whereas changes made by direct calls are
// checked straight after UpdateNow. Control rectangles are relative to the canvas, so the window's
// screen origin is added before the pointer is moved or a screen pixel is read.
extern char** environ;

namespace toolkit {
namespace {

using testing_support::ToolkitEnvironment;

// The cells of the gallery's skins.
constexpr Color kNormal{0xC0, 0x30, 0x30, 255};
constexpr Color kHover{0x30, 0xC0, 0x30, 255};
constexpr Color kPressed{0x30, 0x30, 0xC0, 255};
constexpr Color kDisabled{0x80, 0x80, 0x80, 255};
// The check box is sampled in two states: unticked with the pointer elsewhere, and ticked with the
// pointer still over it after the click.
constexpr Color kUncheckedNormal{0x40, 0x00, 0x00, 255};
constexpr Color kCheckedHover{0x00, 0x80, 0x00, 255};
constexpr Color kFrameEdge{0xA0, 0x80, 0x40, 255};
constexpr Color kOpenText{0xE6, 0x8F, 0x4A, 255};

// Allows a difference of up to 5 in each channel, alpha included: 0xC0 matches 0xC5 but not 0xC6.
bool IsNear(Color a, Color b) {
  return std::abs(a.r - b.r) < 6 && std::abs(a.g - b.g) < 6 && std::abs(a.b - b.b) < 6 && std::abs(a.a - b.a) < 6;
}

// GoogleTest builds a new fixture object for each test, so the window starts fresh, while the
// static environment lives from the first test to the last.
class GalleryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { environment_ = new ToolkitEnvironment(); }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }

  // A fatal failure here makes GoogleTest skip the test body, so the tests may rely on a visible,
  // painted window. Visibility is awaited because showing a window takes a round trip through the
  // X server and the window manager.
  void SetUp() override {
    ASSERT_TRUE(environment_->IsReady());
    ASSERT_NE(gallery_.Create(0, 0, 0, 200, 150, 0, 0), 0u);
    gallery_.ShowWindow(os::SW_SHOW);
    ASSERT_TRUE(environment_->PumpUntil([&] { return gallery_.IsWindowVisible(); }));
    gallery_.UpdateNow();
  }

  // Callers must pass a name that the layout contains. The check is an EXPECT because ASSERT
  // macros need a function that returns void.
  SWindow& Find(std::string_view name) {
    SWindow* window = gallery_.FindChildByName(name);
    EXPECT_NE(window, nullptr) << name;
    return *window;
  }

  // Updates the window before looking up the rectangle, so a pending change of place or look is
  // already in the pixel that is read.
  Color CentreOf(std::string_view name) {
    gallery_.UpdateNow();
    const os::RECT& rect = Find(name).GetWindowRect();
    return ToolkitEnvironment::PixelAt(gallery_.Canvas(), (rect.left + rect.right) / 2,
                                       (rect.top + rect.bottom) / 2);
  }

  // Runs xdotool at the centre of a window (or at `dx` from its left edge).
  void Pointer(std::string_view name, const std::string& action, int dx = -1) {
    const os::RECT screen = gallery_.GetWindowRect();
    const os::RECT& rect = Find(name).GetWindowRect();
    // A negative `dx` selects the centre, which leaves 0 usable as the left edge itself.
    const int x = screen.left + (dx < 0 ? (rect.left + rect.right) / 2 : rect.left + dx);
    const int y = screen.top + (rect.top + rect.bottom) / 2;
    // The action follows the move in one xdotool command, so a press or click happens at the new
    // position. An empty action just moves the pointer. A failed ASSERT here leaves this helper,
    // not the calling test.
    ASSERT_EQ(ToolkitEnvironment::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " " + action),
              0);
  }

  // Each poll repaints through CentreOf, so the wait ends at the first frame with the wanted
  // colour, or returns false when PumpUntil gives up.
  bool WaitForCentre(std::string_view name, Color wanted) {
    return environment_->PumpUntil([&] { return IsNear(CentreOf(name), wanted); });
  }

  // Owned by the suite: created before the first SetUp and deleted after the last window is gone.
  static ToolkitEnvironment* environment_;
  SHostWnd gallery_{"LAYOUT:xml_gallery"};
};

ToolkitEnvironment* GalleryTest::environment_ = nullptr;

TEST_F(GalleryTest, RendersEveryControlAndSavesAScreenshot) {
  // The screenshot is written before the colour checks, so a failed check still leaves a picture
  // to look at.
  const std::string path = ToolkitEnvironment::ScreenshotPath("gallery.png");
  ASSERT_EQ(cairo_surface_write_to_png(gallery_.Canvas().Surface(), path.c_str()), CAIRO_STATUS_SUCCESS);

  EXPECT_TRUE(IsNear(ToolkitEnvironment::PixelAt(gallery_.Canvas(), 1, 1), kFrameEdge));
  EXPECT_TRUE(IsNear(CentreOf("btn_a"), kNormal));
  // The group skin's normal state is a colour from the colour table.
  EXPECT_TRUE(IsNear(CentreOf("group"), Color{0x80, 0x80, 0x80, 255}));
  // For these controls a non-empty rectangle is enough here; some of them have their looks checked
  // in tests of their own.
  for (const char* name : {"caption", "row", "check", "slider", "progress", "label", "multi", "btn_text", "anim"}) {
    EXPECT_FALSE(Find(name).GetWindowRect().IsEmpty()) << name;
  }
  // The wrapped text takes more than one line.
  EXPECT_GT(Find("multi").GetWindowRect().Height(), Find("label").GetWindowRect().Height());
}

// Walks the button through its states in the order a user causes them. The pointer stays on the
// button after the release, so the state goes back to hover, and to normal once the pointer moves
// to the label.
TEST_F(GalleryTest, ImageButtonShowsHoverPressAndDisabledStates) {
  EXPECT_TRUE(IsNear(CentreOf("btn_a"), kNormal));
  Pointer("btn_a", "");
  EXPECT_TRUE(WaitForCentre("btn_a", kHover));
  Pointer("btn_a", "mousedown 1");
  EXPECT_TRUE(WaitForCentre("btn_a", kPressed));
  // The button state belongs to the X server that the suite shares, so the press has to be paired
  // with a release.
  Pointer("btn_a", "mouseup 1");
  EXPECT_TRUE(WaitForCentre("btn_a", kHover));
  Pointer("label", "");
  EXPECT_TRUE(WaitForCentre("btn_a", kNormal));

  // Disabling is a direct call without X input, so the repaint inside CentreOf is enough and no
  // wait is needed.
  Find("btn_b").EnableWindow(false);
  EXPECT_TRUE(IsNear(CentreOf("btn_b"), kDisabled));
}

// The hidden button sits between the other two. With a right edge of 100 for the first, the last
// starts at 106 while the middle one is hidden, and at 100 + 6 + 40 + 6 = 152 once it shows: its
// width of 40 and a second gap of 6.
TEST_F(GalleryTest, HiddenButtonTakesNoSpaceInItsBox) {
  SWindow& a = Find("btn_a");
  SWindow& b = Find("btn_b");
  EXPECT_EQ(b.GetWindowRect().left, a.GetWindowRect().right + 6);
  Find("btn_hidden").SetVisible(true);
  // Showing the button changes the layout, so the update must come before the rectangles are read
  // again.
  gallery_.UpdateNow();
  EXPECT_EQ(b.GetWindowRect().left, a.GetWindowRect().right + 6 + 40 + 6);
  EXPECT_TRUE(IsNear(CentreOf("btn_hidden"), kNormal));
}

TEST_F(GalleryTest, CheckBoxToggles) {
  SWindow& check = Find("check");
  const os::RECT rect = check.GetWindowRect();
  // Samples 8 pixels in from the left, where the box is drawn, because the centre of the whole
  // control need not fall on it. The click below uses the same offset.
  const auto box = [&] {
    gallery_.UpdateNow();
    return ToolkitEnvironment::PixelAt(gallery_.Canvas(), rect.left + 8, (rect.top + rect.bottom) / 2);
  };
  EXPECT_TRUE(IsNear(box(), kUncheckedNormal));
  Pointer("check", "click 1", 8);
  ASSERT_TRUE(environment_->PumpUntil([&] { return check.IsChecked(); }));
  EXPECT_TRUE(environment_->PumpUntil([&] { return IsNear(box(), kCheckedHover); }));
}

TEST_F(GalleryTest, TextClassGivesItsColour) {
  // Which pixels the glyphs cover depends on the font, and their edges are smoothed, so the scan
  // looks for a single pixel of the full text colour anywhere in the label. It reads what SetUp
  // painted.
  const os::RECT& rect = Find("label").GetWindowRect();
  bool found = false;
  for (int y = rect.top; y < rect.bottom && !found; ++y) {
    for (int x = rect.left; x < rect.right && !found; ++x) {
      found = IsNear(ToolkitEnvironment::PixelAt(gallery_.Canvas(), x, y), kOpenText);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(GalleryTest, AnimationAdvancesItsFrames) {
  auto* anim = dynamic_cast<SAnimateImgWnd*>(&Find("anim"));
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsPlaying());
  // The test needs frames that differ at the centre, since a change of that one pixel is what
  // counts as progress.
  const Color first = CentreOf("anim");
  EXPECT_TRUE(environment_->PumpUntil([&] { return !IsNear(CentreOf("anim"), first); }));
  anim->Stop();
  const Color stopped = CentreOf("anim");
  // The condition is never true, so this pumps events for the full 300 ms and gives a still
  // running animation time to change the frame. The false result is expected and ignored.
  environment_->PumpUntil([] { return false; }, std::chrono::milliseconds{300});
  EXPECT_TRUE(IsNear(CentreOf("anim"), stopped));
}

// Under a compositor the window's alpha shows: the gallery at alpha 128
// over a white window gives a colour halfway between the two.
TEST_F(GalleryTest, TranslucencyShowsThroughUnderACompositor) {
  // A connection separate from the toolkit's own, used to watch for the compositor, to put up the
  // backdrop and to read the screen.
  Display* probe = XOpenDisplay(environment_->Display().c_str());
  ASSERT_NE(probe, nullptr);
  const Atom manager = XInternAtom(probe, "_NET_WM_CM_S0", False);
  char program[] = "xcompmgr";
  char* argv[] = {program, nullptr};
  pid_t compositor = -1;
  ASSERT_EQ(posix_spawnp(&compositor, program, nullptr, nullptr, argv, environ), 0);
  // A successful spawn says only that the process exists. The compositor is ready for use once it
  // owns this selection, which marks the compositing manager of screen 0.
  EXPECT_TRUE(testing_support::WaitFor([&] { return XGetSelectionOwner(probe, manager) != None; }));

  const os::RECT screen = gallery_.GetWindowRect();
  const Window white = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 800, 600, 0, 0,
                                           WhitePixel(probe, DefaultScreen(probe)));
  XSetWindowAttributes unmanaged{};
  // Keeps the window manager from placing, framing or raising the backdrop. It must be set before
  // the window is mapped, as that is when the window manager would take over.
  unmanaged.override_redirect = True;
  XChangeWindowAttributes(probe, white, CWOverrideRedirect, &unmanaged);
  XMapWindow(probe, white);
  XLowerWindow(probe, white);
  // Makes sure the server has handled the map and the lowering before the gallery turns
  // translucent.
  XSync(probe, False);

  gallery_.GetRoot()->SetAttribute("alpha", "128");
  const os::RECT& button = Find("btn_a").GetWindowRect();
  const int x = screen.left + (button.left + button.right) / 2;
  const int y = screen.top + (button.top + button.bottom) / 2;
  // Reads the root window and not the gallery's canvas, because the blend with the backdrop exists
  // only on the screen.
  const auto onScreen = [&] {
    XImage* image = XGetImage(probe, DefaultRootWindow(probe), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return Color{};
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes red, green and blue from bits 16, 8 and 0, so 0xE09898 becomes E0, 98, 98. The casts
    // drop the higher bits.
    return Color{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                 static_cast<std::uint8_t>(pixel), 255};
  };
  // Half of the button's red over white.
  const Color blended{0xE0, 0x98, 0x98, 255};
  // Red works out as 192 * 128 / 255 + 255 * 127 / 255, about 223, and green and blue, from 48, as
  // about 151. Both lie within IsNear's tolerance of 0xE0 (224) and 0x98 (152).
  EXPECT_TRUE(environment_->PumpUntil([&] { return IsNear(onScreen(), blended); }))
      << int(onScreen().r) << "," << int(onScreen().g) << "," << int(onScreen().b);

  // Ends the compositor and reaps it, so later tests on the shared server run without one. The
  // display is closed last because destroying the window still needs it.
  kill(compositor, SIGTERM);
  waitpid(compositor, nullptr, 0);
  XDestroyWindow(probe, white);
  XCloseDisplay(probe);
}

}  // namespace
}  // namespace toolkit
