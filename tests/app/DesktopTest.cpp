// The bar and its settings dialog on the desktops players run: with and
// without a compositor, and under a stacking (openbox) and a tiling (i3)
// window manager. Each test runs the whole program on a private desktop of
// the kind it names, with a stand-in game window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "ProgramHarness.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;
using WindowManager = testing_support::XvfbServer::WindowManager;

constexpr auto kStartupBudget = 10s;
constexpr const char* kGameGeometry = "800x500+200+150";
constexpr os::SIZE kBarSize{560, 125};
constexpr os::SIZE kSettingsDialogSize{250, 309};
constexpr os::POINT kDialogOffset{25, 130};
constexpr os::SIZE kEventMapSize{288, 274};
constexpr os::POINT kLogoCentre = ProgramHarness::kLogoCentre;
constexpr os::POINT kHelltideButtonCentre = ProgramHarness::kHelltideButton;
constexpr os::RECT kBesideEntries = ProgramHarness::kBesideEntries;
// A point of the settings dialog's caption, in its own coordinates, and
// how far a drag there takes it.
constexpr os::POINT kDialogCaption{120, 15};
constexpr os::POINT kDrag{60, 40};

os::POINT TopLeft(const os::RECT& rect) { return {rect.left, rect.top}; }

os::POINT Add(os::POINT a, os::POINT b) { return {a.x + b.x, a.y + b.y}; }

std::string Name(WindowManager manager) { return manager == WindowManager::kI3 ? "i3" : "openbox"; }

class DesktopTest {
 protected:
  explicit DesktopTest(const ProgramHarness::Desktop& desktop) : harness_(desktop) {}

  // Starts the program and a game; the game once the bar is on it, else 0
  // (and says why).
  os::HWND StartWithGame() {
    harness_.StartProgram();
    // The main window opens in the middle of the screen, over the game.
    if (!WaitFor([this] { return IsShown(harness_.MainWindow()); }, kStartupBudget) ||
        !harness_.MinimiseMainWindow()) {
      const os::RECT main = Area(harness_.MainWindow());
      ADD_FAILURE() << "main window " << main.Width() << "x" << main.Height() << " at " << main.left << ","
                    << main.top << (IsShown(harness_.MainWindow()) ? " still shown" : " not shown")
                    << ": " << harness_.ProgramOutput();
      return 0;
    }
    const os::HWND game = harness_.StartGame(kGameGeometry);
    if (game == 0 || !WaitForBarOn(game)) {
      const os::RECT bar = Area(harness_.Bar());
      const os::POINT corner = game != 0 ? harness_.ExpectedBarCorner(game) : os::POINT{};
      ADD_FAILURE() << "game " << game << ", bar " << bar.Width() << "x" << bar.Height() << " at " << bar.left << ","
                    << bar.top << (IsShown(harness_.Bar()) ? " shown" : " hidden") << ", expected at " << corner.x
                    << "," << corner.y;
      return 0;
    }
    return game;
  }

  // StartWithGame, the game then full-screen and focused, the bar on it.
  os::HWND StartWithFocusedFullscreenGame() {
    const os::HWND game = StartWithGame();
    const bool isReady = game != 0 && harness_.MakeFullscreen(game) &&
                         harness_.Xdotool({"windowactivate", "--sync", std::to_string(game)}) && WaitForBarOn(game) &&
                         WaitFor([&] { return harness_.Windows().GetForegroundWindow() == game; });
    return isReady ? game : 0;
  }

  os::RECT Area(os::HWND hwnd) { return harness_.ClientArea(hwnd); }
  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }

  bool WaitForBarOn(os::HWND game) {
    return WaitFor([&] {
      const os::RECT bar = Area(harness_.Bar());
      return IsShown(harness_.Bar()) && TopLeft(bar) == harness_.ExpectedBarCorner(game) &&
             bar.Width() == kBarSize.cx && bar.Height() == kBarSize.cy;
    }, kStartupBudget);
  }

  ProgramHarness harness_;
};

class WindowManagerTest : public DesktopTest, public ::testing::TestWithParam<WindowManager> {
 protected:
  WindowManagerTest() : DesktopTest({.windowManager = GetParam()}) {}
  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }
};

TEST_P(WindowManagerTest, BarSitsOnTheGameAndTheSettingsDialogOpensAtItsOwnSizeBesideIt) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();

  const os::POINT bar = TopLeft(Area(harness_.Bar()));
  ASSERT_TRUE(harness_.Click(Add(bar, kLogoCentre)));
  const os::HWND dialog = harness_.SettingsDialog();
  const auto isAt = [&](os::POINT corner) {
    const os::RECT area = Area(dialog);
    return IsShown(dialog) && TopLeft(area) == corner && area.Width() == kSettingsDialogSize.cx &&
           area.Height() == kSettingsDialogSize.cy;
  };
  const os::POINT corner = Add(bar, kDialogOffset);
  EXPECT_TRUE(WaitFor([&] { return isAt(corner); }))
      << "dialog at " << Area(dialog).left << "," << Area(dialog).top << " " << Area(dialog).Width() << "x"
      << Area(dialog).Height();

  // Its caption drags it.
  const os::POINT from = Add(corner, kDialogCaption);
  const os::POINT to = Add(from, kDrag);
  ASSERT_TRUE(harness_.Xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1",
                                "mousemove", std::to_string(from.x + kDrag.x / 2), std::to_string(from.y + kDrag.y / 2),
                                "mousemove", std::to_string(to.x), std::to_string(to.y), "mouseup", "1"}));
  EXPECT_TRUE(WaitFor([&] { return isAt(Add(corner, kDrag)); }))
      << "dialog at " << Area(dialog).left << "," << Area(dialog).top;

  std::error_code ignored;  // a folder that cannot be made fails the writing
  std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
  EXPECT_TRUE(ProgramHarness::SavePng(harness_.CaptureScreen(),
                                      std::filesystem::path(SCREENSHOT_DIR) / ("desktop-" + Name(GetParam()) + ".png")));
}

// The opacity goes down to 10 %: the logo and the entries still show over
// the game and take their clicks, beside them the game does.
TEST_P(WindowManagerTest, AtTheLowestOpacityTheEntriesStillShowAndTakeTheirClicks) {
  std::ofstream(harness_.ProgramFolder() / "config.ini") << "[emberwatch]\nalpha=10\n";
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  const os::POINT bar = TopLeft(Area(harness_.Bar()));
  for (const os::POINT drawn : {kLogoCentre, kHelltideButtonCentre}) {
    const os::POINT point = Add(bar, drawn);
    const os::RECT pixel{point.x, point.y, point.x + 1, point.y + 1};
    EXPECT_TRUE(WaitFor([&] {
      return harness_.TakesClicksAt(harness_.Bar(), point) &&
             harness_.Capture(pixel) != harness_.CaptureContents(game, pixel);
    })) << point.x << "," << point.y;
  }
  EXPECT_FALSE(harness_.TakesClicksAt(harness_.Bar(), Add(bar, {kBesideEntries.left + 10, 60})));
}

// Over a focused full-screen game, the settings dialog comes up in front
// and focused, belonging to the game's window, where the bar puts it.
TEST_P(WindowManagerTest, TheSettingsDialogComesUpFocusedInFrontOfAFocusedFullscreenGame) {
  const os::HWND game = StartWithFocusedFullscreenGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();

  const os::POINT bar = TopLeft(Area(harness_.Bar()));
  ASSERT_TRUE(harness_.Click(Add(bar, kLogoCentre)));
  const os::HWND dialog = harness_.SettingsDialog();
  const os::POINT middle = Add(Add(bar, kDialogOffset), {kSettingsDialogSize.cx / 2, kSettingsDialogSize.cy / 2});
  const os::RECT pixel{middle.x, middle.y, middle.x + 1, middle.y + 1};
  // The dialog is translucent: the screen shows it blended over the game.
  const auto showsTheDialog = [&] {
    return IsShown(dialog) && harness_.Capture(pixel) != harness_.CaptureContents(game, pixel);
  };
  EXPECT_TRUE(WaitFor([&] { return showsTheDialog() && harness_.Windows().GetForegroundWindow() == dialog; }))
      << "dialog " << (IsShown(dialog) ? "shown" : "hidden") << ", focus on "
      << harness_.Windows().GetForegroundWindow() << " (game " << game << ", dialog " << dialog << ")";
  EXPECT_TRUE(
      WaitFor([&] { return TopLeft(Area(dialog)) == Add(TopLeft(Area(harness_.Bar())), kDialogOffset); }))
      << "dialog at " << Area(dialog).left << "," << Area(dialog).top;
  EXPECT_EQ(harness_.OwnerOf(dialog), game);
  const os::SIZE screen = harness_.ScreenSize();
  EXPECT_EQ(Area(game), (os::RECT{0, 0, screen.cx, screen.cy})) << "the game is still full-screen";

  std::error_code ignored;
  std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
  EXPECT_TRUE(ProgramHarness::SavePng(
      harness_.CaptureScreen(),
      std::filesystem::path(SCREENSHOT_DIR) / ("settings-over-fullscreen-" + Name(GetParam()) + ".png")));
}

// Over a focused full-screen game (where a Wine game keeps the pointer),
// the hotkey brings the page of the soonest event up in front and focused,
// and again gives the game its focus back; the game never sees the keys.
TEST_P(WindowManagerTest, TheHotkeyBringsThePageUpFocusedOverAFocusedFullscreenGame) {
  const os::HWND game = StartWithFocusedFullscreenGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  ASSERT_TRUE(harness_.WatchKeys(game));

  ASSERT_TRUE(harness_.Xdotool({"key", "ctrl+shift+e"}));
  os::HWND page = 0;
  ASSERT_TRUE(WaitFor([&] { return (page = harness_.ShownProgramWindow(kEventMapSize)) != 0; }, kStartupBudget))
      << harness_.ProgramOutput();
  // A manager may first show the page elsewhere (i3 floats it as if it had a
  // title bar) until the program has moved it back where the bar puts it.
  const os::POINT corner = Add(TopLeft(Area(harness_.Bar())), kDialogOffset);
  EXPECT_TRUE(WaitFor([&] { return TopLeft(Area(page)) == corner; }))
      << "page at " << Area(page).left << "," << Area(page).top << ", expected at " << corner.x << "," << corner.y;
  const os::RECT area = Area(page);
  const os::POINT middle{area.left + area.Width() / 2, area.top + area.Height() / 2};
  const os::RECT pixel{middle.x, middle.y, middle.x + 1, middle.y + 1};
  EXPECT_TRUE(WaitFor([&] {
    return harness_.Windows().GetForegroundWindow() == page &&
           harness_.Capture(pixel) != harness_.CaptureContents(game, pixel);
  })) << "focus on " << harness_.Windows().GetForegroundWindow() << " (page " << page << ")";
  const os::SIZE screen = harness_.ScreenSize();
  EXPECT_EQ(Area(game), (os::RECT{0, 0, screen.cx, screen.cy})) << "the game is still full-screen";
  std::error_code ignored;
  std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
  EXPECT_TRUE(ProgramHarness::SavePng(
      harness_.CaptureScreen(), std::filesystem::path(SCREENSHOT_DIR) / ("hotkey-page-" + Name(GetParam()) + ".png")));

  ASSERT_TRUE(harness_.Xdotool({"key", "ctrl+shift+e"}));
  EXPECT_TRUE(WaitFor([&] { return !IsShown(page) && harness_.Windows().GetForegroundWindow() == game; }));
  EXPECT_FALSE(harness_.SawKeyOn(game, "e")) << "the game saw the hotkey";
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest, ::testing::Values(WindowManager::kOpenbox, WindowManager::kI3),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return Name(info.param); });

// Under XWayland the pointer goes to the window X stacks highest. Without
// a window manager, as under sway's XWayland, a raised window goes over
// everything, our override-redirect bar too: the bar goes back on top of
// X's stacking order whenever any window is raised, the game's or another
// program's, and keeps its clicks.
class RaisingManagerTest : public DesktopTest, public ::testing::Test {
 protected:
  RaisingManagerTest() : DesktopTest({.windowManager = WindowManager::kNone}) {}
  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }
};

TEST_F(RaisingManagerTest, TheBarGoesBackOnTopOfXsStackingWhenAnyWindowIsRaised) {
  harness_.StartProgram();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitForBarOn(game)) << "bar at " << Area(harness_.Bar()).left << "," << Area(harness_.Bar()).top
                                  << (IsShown(harness_.Bar()) ? " shown" : " hidden") << ", expected at "
                                  << harness_.ExpectedBarCorner(game).x << "," << harness_.ExpectedBarCorner(game).y
                                  << "; " << harness_.ProgramOutput();
  const os::RECT bar = Area(harness_.Bar());
  const os::HWND other = harness_.StartGame("400x300+" + std::to_string(bar.left) + "+" + std::to_string(bar.top),
                                            ProgramHarness::Game::kOther);
  ASSERT_NE(other, 0u);
  for (const os::HWND raised : {other, game, other}) {
    ASSERT_TRUE(harness_.Xdotool({"windowraise", std::to_string(raised)}));
    EXPECT_TRUE(WaitFor([&] { return harness_.IsStackedAbove(harness_.Bar(), raised); }))
        << (raised == game ? "the game" : "another program's window") << " raised over the bar";
  }
  EXPECT_TRUE(harness_.TakesClicksAt(harness_.Bar(), Add(TopLeft(bar), kLogoCentre)));
}

// The game's client area lies beside the bar's entries under both managers:
// openbox keeps the game's own size, i3 tiles it over the screen.
class CompositingTest : public DesktopTest, public ::testing::TestWithParam<std::tuple<WindowManager, bool>> {
 protected:
  CompositingTest()
      : DesktopTest({.windowManager = std::get<0>(GetParam()), .isComposited = IsComposited()}) {}
  static bool IsComposited() { return std::get<1>(GetParam()); }
  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }
};

// The game's sky is one colour along each row where the bar sits: beside
// the bar it shows what the game draws on that row.
TEST_P(CompositingTest, BesideTheEntriesTheGameShowsAndTakesTheClicks) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  const os::RECT bar = Area(harness_.Bar());
  const os::POINT besideTheBar = harness_.GameOnlyAt(game, bar.bottom + 50);
  ASSERT_GT(besideTheBar.x, bar.right);
  // No tip over the bar.
  ASSERT_TRUE(harness_.MovePointer(besideTheBar));
  EXPECT_TRUE(WaitFor([&] { return harness_.ShowsTheBarOver(game); }))
      << "the logo does not show, or beside the entries the screen does not show the game";

  std::error_code ignored;
  std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
  const std::string name = "bar-" + Name(std::get<0>(GetParam())) +
                           (IsComposited() ? "-composited.png" : "-without-compositor.png");
  EXPECT_TRUE(ProgramHarness::SavePng(harness_.CaptureScreen(), std::filesystem::path(SCREENSHOT_DIR) / name));

  ASSERT_TRUE(harness_.WatchClicks(game));
  for (int click = 0; click < 3; ++click) {
    ASSERT_TRUE(harness_.Click(Add(TopLeft(bar), {kBesideEntries.left + 40 * click + 10, 30 + 30 * click})));
    EXPECT_TRUE(harness_.WaitForClickOn(game)) << "click " << click << " beside the entries did not reach the game";
  }
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositingTest,
                         ::testing::Combine(::testing::Values(WindowManager::kOpenbox, WindowManager::kI3),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<CompositingTest::ParamType>& info) {
                           return Name(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "WithXcompmgr" : "WithoutCompositor");
                         });

}  // namespace
}  // namespace app
