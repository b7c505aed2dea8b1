// The program at the screen's scale: Xft.dpi set before the start and
// changed while it runs, and the player's own scale chosen in the settings
// dialog and kept in config.ini. Each test runs the whole program on a
// private 4K desktop (openbox with a compositor) over a stand-in game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramHarness.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

constexpr auto kStartupBudget = 10s;
constexpr const char* kGameGeometry = "1600x1000+400+300";
// Layout sizes and places, which the program draws at its scale.
constexpr os::SIZE kBarSize{560, 125};
constexpr os::POINT kDialogOffset{25, 130};
constexpr os::POINT kLogoCentre{42, 42};
// The scale slider's row in the settings dialog, and where on it a click
// sets the lowest and the highest scale.
constexpr int kScaleSliderY = 222;
constexpr int kLowestScaleX = 92 + 8;
constexpr int kHighestScaleX = 92 + 108;

os::POINT TopLeft(const os::RECT& rect) { return {rect.left, rect.top}; }

class ProgramScaleTest : public testing::Test {
 protected:
  ProgramScaleTest() : harness_(ProgramHarness::Desktop{.screen = "3840x2160x24"}) {}

  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }

  // Starts the program at `scale` (the desktop's and the player's together)
  // and a game; the game once the bar is on its corner at that scale, else 0.
  os::HWND StartWithGame(int scale) {
    harness_.LookForScale(scale);
    harness_.StartProgram();
    if (!WaitFor([this] { return IsShown(harness_.MainWindow()); }, kStartupBudget) ||
        !harness_.MinimiseMainWindow()) {
      ADD_FAILURE() << "the main window does not show and hide: " << harness_.ProgramOutput();
      return 0;
    }
    game_ = harness_.StartGame(kGameGeometry);
    if (game_ == 0 || !WaitForBar(scale)) {
      ADD_FAILURE() << "no bar at " << scale << " % on the game: " << Describe(harness_.Bar());
      return 0;
    }
    return game_;
  }

  // Whether the bar comes to be shown at `scale` on the game's corner.
  bool WaitForBar(int scale) {
    harness_.LookForScale(scale);
    return WaitFor([&] {
      const os::RECT bar = Area(harness_.Bar());
      return IsShown(harness_.Bar()) && TopLeft(bar) == harness_.ExpectedBarCorner(game_);
    }, kStartupBudget);
  }

  // A layout point of `hwnd` on the screen, at the scale looked for.
  os::POINT OnScreen(os::HWND hwnd, os::POINT layout) {
    const os::RECT area = Area(hwnd);
    const os::SIZE offset = harness_.Scaled({layout.x, layout.y});
    return {area.left + offset.cx, area.top + offset.cy};
  }

  // Opens the settings dialog with the bar's logo; the dialog once it is
  // shown beside the bar at the scale looked for, else 0.
  os::HWND OpenSettings() {
    const os::HWND bar = harness_.Bar();
    const os::POINT logo = OnScreen(bar, kLogoCentre);
    if (!WaitFor([&] { return harness_.TakesClicksAt(bar, logo); }) || !harness_.Click(logo)) {
      ADD_FAILURE() << "the logo takes no click";
      return 0;
    }
    // Away, so that the logo's tip covers nothing the test looks at.
    harness_.MovePointer({0, 0});
    return SettingsBesideBar();
  }

  // The settings dialog once it is shown beside the bar at the scale looked
  // for, else 0.
  os::HWND SettingsBesideBar() {
    const os::POINT expected = OnScreen(harness_.Bar(), kDialogOffset);
    if (!WaitFor([&] {
          const os::HWND dialog = harness_.SettingsDialog();
          return IsShown(dialog) && TopLeft(Area(dialog)) == expected;
        })) {
      ADD_FAILURE() << "settings dialog: " << Describe(harness_.SettingsDialog()) << ", expected at " << expected.x
                    << "," << expected.y;
      return 0;
    }
    return harness_.SettingsDialog();
  }

  // Clicks the settings dialog's scale slider at `x` (layout pixels) and
  // waits for config.ini to hold `percent` and the bar to be drawn at it.
  bool ChooseScale(os::HWND dialog, int x, int percent) {
    const os::POINT point = OnScreen(dialog, {x, kScaleSliderY});
    harness_.LookForScale(percent);
    return WaitFor([&] { return harness_.TakesClicksAt(dialog, point); }) && harness_.Click(point) &&
           WaitFor([&] { return harness_.Setting("scale") == std::to_string(percent); }) && WaitForBar(percent);
  }

  // Whether the screen shows what `hwnd` holds around a layout point: it has
  // been painted and composited at the scale looked for. What lies below
  // (the game's dark sky) shows a little through translucent pixels.
  bool ShowsItsPicture(os::HWND hwnd, os::POINT layout) {
    constexpr int kThroughBelow = 32;
    const os::POINT point = OnScreen(hwnd, layout);
    const os::RECT area{point.x - 2, point.y - 2, point.x + 2, point.y + 2};
    const ProgramHarness::Picture shown = harness_.Capture(area);
    const ProgramHarness::Picture held = harness_.CaptureContents(hwnd, area);
    if (shown.pixels.empty() || shown.pixels.size() != held.pixels.size()) {
      return false;
    }
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      for (const int shift : {0, 8, 16}) {
        const int difference =
            static_cast<int>((shown.pixels[i] >> shift) & 0xFF) - static_cast<int>((held.pixels[i] >> shift) & 0xFF);
        if (std::abs(difference) > kThroughBelow) {
          return false;
        }
      }
    }
    return true;
  }

  // Saves the bar and the settings dialog beside it as screenshots/<name>.png
  // once both are on the screen.
  void SaveScreenshot(const std::string& name) {
    EXPECT_TRUE(WaitFor([&] {
      return ShowsItsPicture(harness_.Bar(), kLogoCentre) && ShowsItsPicture(harness_.SettingsDialog(), {125, 150});
    }, kStartupBudget));
    const os::RECT bar = Area(harness_.Bar());
    const os::SIZE reach = harness_.Scaled({kDialogOffset.x + 250, kDialogOffset.y + 309});
    std::error_code ignored;
    std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
    EXPECT_TRUE(ProgramHarness::SavePng(
        harness_.Capture({bar.left, bar.top, bar.left + std::max(bar.Width(), reach.cx), bar.top + reach.cy}),
        std::filesystem::path(SCREENSHOT_DIR) / (name + ".png")));
  }

  os::RECT Area(os::HWND hwnd) { return harness_.ClientArea(hwnd); }
  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }
  std::string Describe(os::HWND hwnd) {
    const os::RECT area = Area(hwnd);
    return std::to_string(area.Width()) + "x" + std::to_string(area.Height()) + " at " + std::to_string(area.left) +
           "," + std::to_string(area.top) + (IsShown(hwnd) ? " shown" : " hidden");
  }

  ProgramHarness harness_;
  os::HWND game_ = 0;
};

TEST_F(ProgramScaleTest, TheBarFollowsTheDesktopsDpiOnTheGamesCorner) {
  ASSERT_TRUE(harness_.SetXftDpi(192));
  ASSERT_NE(StartWithGame(200), 0u);
  EXPECT_EQ(harness_.Scaled(kBarSize), (os::SIZE{1120, 250}));
  ASSERT_NE(OpenSettings(), 0u);
  SaveScreenshot("scale-200");

  ASSERT_TRUE(harness_.SetXftDpi(144));
  EXPECT_TRUE(WaitForBar(150)) << Describe(harness_.Bar());
  EXPECT_NE(SettingsBesideBar(), 0u) << "the dialog keeps its place beside the bar at the new scale";
  SaveScreenshot("scale-150");

  ASSERT_TRUE(harness_.SetXftDpi(96));
  EXPECT_TRUE(WaitForBar(100)) << Describe(harness_.Bar());
  EXPECT_NE(SettingsBesideBar(), 0u);
  SaveScreenshot("scale-100");
}

// The engine starts at the program's scale: the event page is drawn at the
// screen's pixels in a dialog twice as large.
TEST_F(ProgramScaleTest, TheEventPageIsDrawnAtTheScale) {
  ASSERT_TRUE(harness_.SetXftDpi(192));
  ASSERT_NE(StartWithGame(200), 0u);
  ASSERT_TRUE(harness_.ClickBar(ProgramHarness::kHelltideButton));
  const os::HWND page = harness_.WaitForShownProgramWindow(harness_.Scaled(ProgramHarness::kEventMapSize));
  ASSERT_NE(page, 0u) << harness_.ProgramOutput();
  // Our pages' titles are bright at the top of the page area (below the
  // 42-pixel caption and a 4-pixel margin) once the page has painted.
  const os::RECT area = Area(page);
  const os::SIZE band = harness_.Scaled({42 + 4, 40});
  ASSERT_TRUE(WaitFor([&] {
    const ProgramHarness::Picture title =
        harness_.Capture({area.left, area.top + band.cx, area.right, area.top + band.cx + band.cy});
    return std::any_of(title.pixels.begin(), title.pixels.end(), [](std::uint32_t rgb) { return (rgb >> 16) > 0xC0; });
  }, kStartupBudget));
  std::error_code ignored;
  std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
  EXPECT_TRUE(ProgramHarness::SavePng(harness_.Capture(area), std::filesystem::path(SCREENSHOT_DIR) / "page-200.png"));
}

TEST_F(ProgramScaleTest, ThePlayersScaleIsChosenInTheSettingsAndKept) {
  ProgramHarness::Child& first = harness_.StartProgram();
  harness_.LookForScale(100);
  ASSERT_TRUE(WaitFor([this] { return IsShown(harness_.MainWindow()); }, kStartupBudget));
  ASSERT_TRUE(harness_.MinimiseMainWindow());
  game_ = harness_.StartGame(kGameGeometry);
  ASSERT_TRUE(game_ != 0 && WaitForBar(100)) << Describe(harness_.Bar());
  const os::HWND dialog = OpenSettings();
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(ChooseScale(dialog, kHighestScaleX, 200)) << Describe(harness_.Bar());
  ASSERT_TRUE(ChooseScale(harness_.SettingsDialog(), kLowestScaleX, 60)) << Describe(harness_.Bar());

  // The next start reads it back, and multiplies it with the desktop's.
  first.Stop();
  ASSERT_TRUE(harness_.SetXftDpi(192));
  harness_.StartProgram();
  EXPECT_TRUE(WaitForBar(120)) << Describe(harness_.Bar());
  EXPECT_EQ(harness_.Scaled(kBarSize), (os::SIZE{672, 150}));
}

}  // namespace
}  // namespace app
