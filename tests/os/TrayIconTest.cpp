#include "TrayIcon.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TextConversion.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "X11Display.h"
#include "X11DisplayTest.h"
#include "X11ErrorTrap.h"
#include "X11WindowTree.h"

namespace os {
namespace {

using namespace std::chrono_literals;

constexpr UINT kTrayMessage = 2135;
constexpr UINT kIconId = 100;

// Premultiplied: faint and mostly opaque red, opaque blue.
constexpr std::uint32_t kFaintRed = 0x40400000;
constexpr std::uint32_t kMostlyRed = 0xC0C00000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

struct Notice {
  WPARAM iconId;
  UINT mouseMessage;
};

// Where a picture three times as wide as high lands once fitted into the
// icon: a band across its middle, the picture's thirds side by side.
struct Band {
  explicit Band(SIZE iconSize) : icon(iconSize) {
    const int height = std::max(1, icon.cx / 3);
    top = (icon.cy - height) / 2;
    bottom = top + height;
  }
  // Indices into the icon's pixels: the middle of third `part`, a pixel above the band.
  std::size_t MiddleOf(int part) const {
    return static_cast<std::size_t>((top + bottom) / 2 * icon.cx + icon.cx * (2 * part + 1) / 6);
  }
  std::size_t OutsideIt() const { return static_cast<std::size_t>(icon.cx / 2); }

  SIZE icon;
  int top = 0;
  int bottom = 0;
};

// The icon's pixels as the server holds them once painted (0xAARRGGBB at
// depth 32, else 0xRRGGBB), and where the band lies in them.
struct PaintedBand {
  Band band;
  std::vector<std::uint32_t> pixels;
};

// One private X server for the suite (no window manager: trayer places
// itself); per test the icon and the window that gets its notices, and the
// probe, which looks at the screen as trayer would.
class TrayIconTest : public testing_support::X11DisplayTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(X11DisplayTest::SetUp());
    notify_ = CreateMessageWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == kTrayMessage) {
        notices_.push_back({wParam, static_cast<UINT>(lParam)});
      }
      return 0;
    });
    icon_ = TrayIcon::Create(*display_, notify_, kTrayMessage, kIconId);
  }

  void TearDown() override {
    icon_.reset();
    DestroyWindow(notify_);
    X11DisplayTest::TearDown();
  }

  // trayer takes its time to embed and paint an icon.
  bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s) {
    return X11DisplayTest::PumpUntil(condition, deadline);
  }

  // Adds the icon and waits until the tray shows it.
  void Dock() {
    ASSERT_TRUE(icon_->Add());
    ASSERT_TRUE(PumpUntil([&] { return icon_->IsInTray(); }));
  }

  Window IconWindow() const { return static_cast<Window>(icon_->Handle()); }

  bool IsOnScreen(Window window) const {
    X11ErrorTrap trap(probe_);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(probe_, window, &attributes) != 0 && !trap.HasFailed() &&
           attributes.map_state == IsViewable;
  }

  bool Exists(Window window) const {
    X11ErrorTrap trap(probe_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe_, window, &attributes);
    return !trap.HasFailed();
  }

  // The window's area in root coordinates.
  RECT RootRect(Window window) const { return PlacementOf(probe_, window).value_or(RootPlacement{}).rect; }

  // The window's pixels as the server holds them (0xAARRGGBB at depth 32,
  // 0xRRGGBB below); empty when it cannot be read.
  std::vector<std::uint32_t> Pixels(Window window, SIZE size) const {
    X11ErrorTrap trap(probe_);
    XImage* image = XGetImage(probe_, window, 0, 0, static_cast<unsigned int>(size.cx),
                              static_cast<unsigned int>(size.cy), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return {};
    }
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  int Depth(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe_, window, &attributes);
    return attributes.depth;
  }

  std::string Utf8Name(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(probe_, window, XInternAtom(probe_, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
      name.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
    return name;
  }

  std::vector<UINT> Clicks() const {
    std::vector<UINT> clicks;
    for (const Notice& notice : notices_) {
      if (notice.mouseMessage != WM_MOUSEMOVE) {
        clicks.push_back(notice.mouseMessage);
      }
    }
    return clicks;
  }

  // Runs the loop until the icon, at whatever size the tray gave it, shows
  // `lastThird` in the middle of the band's last third.
  PaintedBand AwaitBand(std::uint32_t lastThird) {
    PaintedBand painted{Band({}), {}};
    EXPECT_TRUE(PumpUntil([&] {
      const RECT rect = RootRect(IconWindow());
      painted.band = Band({rect.Width(), rect.Height()});
      painted.pixels = Pixels(IconWindow(), painted.band.icon);
      return painted.band.top > 0 && !painted.pixels.empty() && painted.pixels[painted.band.MiddleOf(2)] == lastThird;
    }));
    return painted;
  }

  static void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  HWND notify_ = 0;
  std::unique_ptr<TrayIcon> icon_;
  std::vector<Notice> notices_;
};

TEST_F(TrayIconTest, DocksIntoTheTrayAndReportsClicksAsTheCallbackMessage) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  Dock();
  const Window icon = IconWindow();
  EXPECT_NE(TopLevelOf(probe_, icon), icon);
  EXPECT_TRUE(IsOnScreen(icon));

  // trayer lays its panel out after showing the icon: right-aligned, and grown to hold it.
  ASSERT_TRUE(PumpUntil([&] {
    const RECT panel = RootRect(TopLevelOf(probe_, icon));
    const RECT rect = RootRect(icon);
    return panel.right == DisplayWidth(probe_, DefaultScreen(probe_)) && !rect.IsEmpty() &&
           Intersect(panel, rect) == rect;
  }));
  const RECT rect = RootRect(icon);
  Run("xdotool mousemove " + std::to_string(rect.left + rect.Width() / 2) + " " +
      std::to_string(rect.top + rect.Height() / 2) + " click 1 click 3");
  ASSERT_TRUE(PumpUntil([&] { return Clicks().size() == 4; }));
  EXPECT_EQ(Clicks(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
  EXPECT_TRUE(std::all_of(notices_.begin(), notices_.end(), [](const Notice& n) { return n.iconId == kIconId; }));
  EXPECT_TRUE(
      std::any_of(notices_.begin(), notices_.end(), [](const Notice& n) { return n.mouseMessage == WM_MOUSEMOVE; }));
}

TEST_F(TrayIconTest, WaitsForATrayAndDocksAgainInEveryNewOne) {
  ASSERT_TRUE(icon_->Add());
  EXPECT_EQ(icon_->Handle(), 0u);

  auto trayer = std::make_unique<testing_support::TrayerProcess>();
  ASSERT_TRUE(trayer->IsRunning());
  ASSERT_TRUE(PumpUntil([&] { return icon_->IsInTray(); }));
  const Window first = IconWindow();

  trayer->Stop();
  ASSERT_TRUE(PumpUntil([&] { return icon_->Handle() == 0; }));
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Exists(first); }));
  trayer = std::make_unique<testing_support::TrayerProcess>();
  ASSERT_TRUE(trayer->IsRunning());
  ASSERT_TRUE(PumpUntil([&] { return icon_->IsInTray(); }));
  EXPECT_NE(TopLevelOf(probe_, IconWindow()), IconWindow());
  EXPECT_TRUE(IsOnScreen(IconWindow()));
}

TEST_F(TrayIconTest, RemoveTakesTheIconOutAndAddPutsItBack) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  Dock();
  const Window docked = IconWindow();

  icon_->Remove();
  EXPECT_FALSE(icon_->IsAdded());
  EXPECT_EQ(icon_->Handle(), 0u);
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Exists(docked); }));

  Dock();
  EXPECT_TRUE(IsOnScreen(IconWindow()));
}

TEST_F(TrayIconTest, TipKeepsItsFirst127CharactersAndNamesTheIconWindow) {
  struct Case {
    std::wstring tip;
    std::size_t kept;
  };
  const Case cases[] = {{L"", 0}, {L"Emberwatch", 10}, {std::wstring(127, L'x'), 127}, {std::wstring(300, L'x'), 127}};
  for (const Case& c : cases) {
    icon_->SetTip(c.tip);
    EXPECT_EQ(icon_->Tip(), c.tip.substr(0, c.kept)) << c.tip.size();
  }

  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  icon_->SetTip(L"Über " + std::wstring(200, L'ü'));
  Dock();
  EXPECT_EQ(Utf8Name(IconWindow()), WideToUtf8(L"Über " + std::wstring(122, L'ü')));
  icon_->SetTip(L"Emberwatch");
  EXPECT_TRUE(PumpUntil([&] { return Utf8Name(IconWindow()) == "Emberwatch"; }));
}

TEST_F(TrayIconTest, SetImageRefusesMalformedPictures) {
  struct Case {
    int width;
    int height;
    std::size_t pixels;
    bool isTaken;
  };
  const Case cases[] = {
      {16, 16, 256, true}, {1, 1, 1, true},      {256, 256, 65536, true}, {0, 16, 0, false},
      {16, -1, 0, false},  {16, 16, 255, false}, {16, 16, 257, false},    {257, 1, 257, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(icon_->SetImage(c.width, c.height, std::vector<std::uint32_t>(c.pixels, kBlue)), c.isTaken)
        << c.width << "x" << c.height << " with " << c.pixels;
  }
}

TEST_F(TrayIconTest, DrawsTheOpaquePartsOfThePictureScaledToTheTraysSize) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  ASSERT_TRUE(icon_->SetImage(3, 1, {kFaintRed, kMostlyRed, kBlue}));
  Dock();
  EXPECT_EQ(Depth(IconWindow()), DefaultDepth(probe_, DefaultScreen(probe_)));

  // Without alpha, the faint third leaves the tray's background.
  const auto expectBand = [](const PaintedBand& painted) {
    const std::uint32_t background = painted.pixels[painted.band.OutsideIt()];
    EXPECT_NE(background, 0xFF0000u);
    EXPECT_EQ(painted.pixels[painted.band.MiddleOf(0)], background);
    EXPECT_EQ(painted.pixels[painted.band.MiddleOf(1)], 0xFF0000u);
  };
  expectBand(AwaitBand(0x0000FF));

  // trayer sizes icons by their size hints: asking for more makes it resize the icon.
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = 30;
  hints.min_height = 30;
  XSetWMNormalHints(probe_, IconWindow(), &hints);
  XFlush(probe_);
  ASSERT_TRUE(PumpUntil([&] { return RootRect(IconWindow()).Width() == 30; }));
  const PaintedBand resized = AwaitBand(0x0000FF);
  expectBand(resized);

  // A new picture replaces the old one at once.
  ASSERT_TRUE(icon_->SetImage(1, 1, {kBlue}));
  EXPECT_TRUE(testing_support::WaitFor([&] {
    const std::vector<std::uint32_t> pixels = Pixels(IconWindow(), resized.band.icon);
    return !pixels.empty() && pixels[resized.band.MiddleOf(1)] == 0x0000FFu;
  }));
}

TEST_F(TrayIconTest, UsesTheTraysArgbVisualWhenItOffersOne) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  XVisualInfo argb{};
  ASSERT_NE(XMatchVisualInfo(probe_, DefaultScreen(probe_), 32, TrueColor, &argb), 0);
  // trayer offers no visual of its own; the property is what a compositing tray would set.
  const long visual = static_cast<long>(argb.visualid);
  XChangeProperty(probe_, trayer.ManagerWindow(), XInternAtom(probe_, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&visual), 1);
  XSync(probe_, False);
  ASSERT_TRUE(icon_->SetImage(3, 1, {kFaintRed, kMostlyRed, kBlue}));
  Dock();
  EXPECT_EQ(Depth(IconWindow()), 32);

  const PaintedBand painted = AwaitBand(kBlue);
  EXPECT_EQ(painted.pixels[painted.band.OutsideIt()], 0u);
  EXPECT_EQ(painted.pixels[painted.band.MiddleOf(0)], kFaintRed);
  EXPECT_EQ(painted.pixels[painted.band.MiddleOf(1)], kMostlyRed);
}

}  // namespace
}  // namespace os
