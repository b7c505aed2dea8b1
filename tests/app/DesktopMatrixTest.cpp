// The bar over the game on the desktops players run it on: under openbox and
// i3 (composited by xcompmgr), KWin and Mutter (which composite themselves),
// over the stand-in game and over the Win32 game under Wine, windowed and in
// borderless fullscreen, and on KWin also with a fullscreen game that asks
// the compositor to leave it out (KWin then stops compositing but keeps its
// selection). Each case is a desktop of its own, so the
// cases run side by side. Screenshots go to screenshots/<manager>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;
using WindowManager = testing_support::XvfbServer::WindowManager;
using Game = ProgramHarness::Game;

constexpr auto kStartupBudget = 20s;
constexpr const char* kGameGeometry = "800x500+200+150";
constexpr os::SIZE kBarSize{560, 125};
constexpr os::POINT kBesideEntriesPoint{475, 60};
// Where a click in a fullscreen game touches neither the bar nor its dialogs.
constexpr os::POINT kInTheGame{900, 600};
constexpr const char* kHotkey = "ctrl+shift+e";
constexpr int kVirtualKeyE = 0x45;

enum class Mode { kWindowed, kFullscreen, kFullscreenBypassingCompositor };

struct MatrixCase {
  WindowManager manager;
  Game game;
  Mode mode;
};

std::string NameOf(WindowManager manager) {
  switch (manager) {
    case WindowManager::kI3:
      return "i3";
    case WindowManager::kKWin:
      return "kwin";
    case WindowManager::kMutter:
      return "mutter";
    case WindowManager::kTwm:
      return "twm";
    case WindowManager::kOpenbox:
    case WindowManager::kNone:
      break;
  }
  return "openbox";
}

std::string NameOf(const MatrixCase& c) {
  const std::string game = c.game == Game::kWine ? "Wine" : "StandIn";
  const std::string mode = c.mode == Mode::kWindowed     ? "Windowed"
                           : c.mode == Mode::kFullscreen ? "Fullscreen"
                                                         : "FullscreenBypassingCompositor";
  return NameOf(c.manager) + game + mode;
}

// Every manager with both games, windowed and fullscreen; KWin also with
// fullscreen games that bypass its compositing.
const MatrixCase kCases[] = {
    {WindowManager::kOpenbox, Game::kStandIn, Mode::kWindowed},
    {WindowManager::kOpenbox, Game::kStandIn, Mode::kFullscreen},
    {WindowManager::kOpenbox, Game::kWine, Mode::kWindowed},
    {WindowManager::kOpenbox, Game::kWine, Mode::kFullscreen},
    {WindowManager::kI3, Game::kStandIn, Mode::kWindowed},
    {WindowManager::kI3, Game::kWine, Mode::kWindowed},
    // i3 lists a window that maps fullscreen only once its lists change for
    // another: the scan finds the game in its frame all the same.
    {WindowManager::kI3, Game::kStandIn, Mode::kFullscreen},
    {WindowManager::kI3, Game::kWine, Mode::kFullscreen},
    {WindowManager::kKWin, Game::kStandIn, Mode::kWindowed},
    {WindowManager::kKWin, Game::kStandIn, Mode::kFullscreen},
    {WindowManager::kKWin, Game::kWine, Mode::kWindowed},
    {WindowManager::kKWin, Game::kWine, Mode::kFullscreen},
    {WindowManager::kKWin, Game::kStandIn, Mode::kFullscreenBypassingCompositor},
    {WindowManager::kKWin, Game::kWine, Mode::kFullscreenBypassingCompositor},
    {WindowManager::kMutter, Game::kStandIn, Mode::kWindowed},
    {WindowManager::kMutter, Game::kStandIn, Mode::kFullscreen},
    {WindowManager::kMutter, Game::kWine, Mode::kWindowed},
    {WindowManager::kMutter, Game::kWine, Mode::kFullscreen},
};

void PrintTo(const MatrixCase& c, std::ostream* out) { *out << NameOf(c); }

std::string CaseName(const ::testing::TestParamInfo<MatrixCase>& info) { return NameOf(info.param); }

// Wine grabs the pointer as soon as its fullscreen window has the focus
// (its cursor clipping), so there every click is the game's until the
// hotkey takes the focus from it.
bool GrabsThePointer(const MatrixCase& c) { return c.game == Game::kWine && c.mode != Mode::kWindowed; }

bool IsFullscreen(const MatrixCase& c) { return c.mode != Mode::kWindowed; }

std::vector<MatrixCase> CasesWhere(bool (*isIncluded)(const MatrixCase&)) {
  std::vector<MatrixCase> cases;
  std::copy_if(std::begin(kCases), std::end(kCases), std::back_inserter(cases), isIncluded);
  return cases;
}

os::POINT TopLeft(const os::RECT& rect) { return {rect.left, rect.top}; }

class DesktopMatrixTest : public ::testing::TestWithParam<MatrixCase> {
 protected:
  DesktopMatrixTest() : harness_({.windowManager = GetParam().manager}) {}
  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }

  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }
  os::RECT Area(os::HWND hwnd) { return harness_.ClientArea(hwnd); }

  // Starts the program with its main window in the tray, then the case's
  // game; the game once the bar sits on its client corner, else 0 (and says why).
  os::HWND StartWithGame() {
    harness_.StartProgram();
    // The main window opens in the middle of the screen, over the game.
    if (!WaitFor([this] { return IsShown(harness_.MainWindow()); }, kStartupBudget) || !harness_.MinimiseMainWindow()) {
      const os::RECT main = Area(harness_.MainWindow());
      ADD_FAILURE() << "the main window (" << main.Width() << "x" << main.Height() << " at " << main.left << ","
                    << main.top << (IsShown(harness_.MainWindow()) ? ", shown" : ", hidden")
                    << ") did not show and go to the tray: " << harness_.ProgramOutput();
      return 0;
    }
    return StartGame();
  }

  // Starts the case's game; the game once the bar sits on its client corner,
  // else 0 (and says why).
  os::HWND StartGame() {
    const bool isWindowed = GetParam().mode == Mode::kWindowed;
    const os::HWND game = harness_.StartGame(isWindowed ? kGameGeometry : ProgramHarness::kFullscreen, GetParam().game);
    if (game == 0 || (GetParam().mode == Mode::kFullscreenBypassingCompositor && !harness_.BypassCompositor(game))) {
      ADD_FAILURE() << "the game did not start";
      return 0;
    }
    const auto isOnTheCorner = [&] {
      const os::RECT bar = Area(harness_.Bar());
      return IsShown(harness_.Bar()) && TopLeft(bar) == harness_.ExpectedBarCorner(game) &&
             bar.Width() == kBarSize.cx && bar.Height() == kBarSize.cy;
    };
    if (!WaitFor(isOnTheCorner, kStartupBudget)) {
      const os::RECT bar = Area(harness_.Bar());
      const os::POINT corner = harness_.ExpectedBarCorner(game);
      ADD_FAILURE() << "bar " << bar.Width() << "x" << bar.Height() << " at " << bar.left << "," << bar.top
                    << (IsShown(harness_.Bar()) ? " shown" : " hidden") << ", the game's client corner at " << corner.x
                    << "," << corner.y << ", the game " << (IsShown(game) ? "shown" : "hidden")
                    << (harness_.Windows().IsIconic(game) ? " minimised" : "");
      return 0;
    }
    return game;
  }

  // What the screen shows at a point, 0xRRGGBB.
  std::uint32_t ScreenAt(os::POINT point) {
    return harness_.Capture({point.x, point.y, point.x + 1, point.y + 1}).pixels.at(0);
  }

  // Whether the screen shows `window` in front of the game at its middle:
  // not what the game shows on that row, but what the window holds there
  // (blended over the game where it is translucent).
  bool ShowsInFront(os::HWND window, os::HWND game) {
    const os::RECT area = Area(window);
    const os::POINT middle{area.left + area.Width() / 2, area.top + area.Height() / 2};
    return IsShown(window) && !area.IsEmpty() && ScreenAt(middle) != ScreenAt(harness_.GameOnlyAt(game, middle.y));
  }

  // The event-page dialog once it shows at `size` in front of the game with
  // the focus, and its page painted; 0 when it does not.
  os::HWND WaitForPageInFront(os::SIZE size, os::HWND game) {
    os::HWND page = 0;
    const auto isInFront = [&] {
      return page != 0 && ShowsInFront(page, game) && harness_.Windows().GetForegroundWindow() == page &&
             harness_.ShowsPagePainted(page);
    };
    WaitFor([&] {
      page = harness_.ShownProgramWindow(harness_.Scaled(size));
      return isInFront();
    }, kStartupBudget);
    return isInFront() ? page : 0;
  }

  // Over a game that grabs the pointer the player reaches the bar through
  // the hotkey, which brings up the soonest event's page and takes the
  // focus (ending the grab); whether that went.
  bool ReachTheBar(os::HWND game) {
    return !GrabsThePointer(GetParam()) ||
           (harness_.PressKeys(kHotkey) && WaitForPageInFront(ProgramHarness::kEventMapSize, game) != 0);
  }

  // The whole screen, as screenshots/<manager>/<case>.png.
  void SaveScreenshot(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(SCREENSHOT_DIR) / NameOf(GetParam().manager);
    std::error_code ignored;  // a folder that cannot be made fails the writing
    std::filesystem::create_directories(folder, ignored);
    EXPECT_TRUE(ProgramHarness::SavePng(harness_.CaptureScreen(), folder / (name + ".png")));
  }

  ProgramHarness harness_;
};

TEST_P(DesktopMatrixTest, TheBarSitsOnTheClientCornerAndShowsTheGameBesideItsEntries) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  const os::POINT besideTheBar = harness_.GameOnlyAt(game, Area(harness_.Bar()).bottom + 50);
  ASSERT_GT(besideTheBar.x, Area(harness_.Bar()).right);
  // No tip over the bar.
  ASSERT_TRUE(harness_.MovePointer(besideTheBar));

  EXPECT_TRUE(WaitFor([&] { return harness_.ShowsTheBarOver(game); }))
      << "the logo does not show, or beside the entries the screen does not "
         "show the game";
  SaveScreenshot(NameOf(GetParam()));
}

// The game keeps the clicks beside the entries; the entries take theirs.
// Over a game that grabs the pointer the bar is reached through the hotkey,
// whose page (an event map) the altar entry then switches.
using ClickableBarTest = DesktopMatrixTest;

TEST_P(ClickableBarTest, AClickOnAnEntryOpensItsPageAndOneBesideTheEntriesReachesTheGame) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  ASSERT_TRUE(WaitFor([&] { return harness_.ShowsTheBarOver(game); }));
  ASSERT_TRUE(ReachTheBar(game)) << "the hotkey did not bring the page up in front";
  ASSERT_TRUE(harness_.WatchClicks(game));
  const os::POINT bar = TopLeft(Area(harness_.Bar()));

  const bool isViaHotkey = GrabsThePointer(GetParam());
  const os::POINT entry = isViaHotkey ? ProgramHarness::kLilithButton : ProgramHarness::kHelltideButton;
  ASSERT_TRUE(harness_.ClickBar(entry));
  EXPECT_NE(WaitForPageInFront(isViaHotkey ? ProgramHarness::kAltarPageSize : ProgramHarness::kEventMapSize, game),
            0u)
      << "the page did not come up in front of the game with the focus";

  const os::POINT beside{bar.x + kBesideEntriesPoint.x, bar.y + kBesideEntriesPoint.y};
  const os::RECT client = Area(game);
  ASSERT_TRUE(harness_.Click(beside));
  const std::optional<std::vector<os::POINT>> before =
      harness_.WaitForClickAt(game, {beside.x - client.left, beside.y - client.top});
  ASSERT_TRUE(before.has_value()) << "the click beside the entries did not reach the game";
  EXPECT_TRUE(before->empty()) << "the game had the click on the entry too";
  SaveScreenshot(NameOf(GetParam()) + "-page");
}

// Over the fullscreen game that has the focus and the pointer (a click into
// it, which makes Wine grab the pointer), the hotkey brings the soonest
// event's page up in front with the focus; the game never sees the key, the
// page takes its clicks, and the game has its own again.
using FullscreenHotkeyTest = DesktopMatrixTest;

TEST_P(FullscreenHotkeyTest, BringsThePageUpInFrontAndThePageTakesItsClicks) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  ASSERT_TRUE(WaitFor([&] { return harness_.ShowsTheBarOver(game); }));
  ASSERT_TRUE(harness_.WatchClicks(game));
  ASSERT_TRUE(harness_.Click(kInTheGame));
  ASSERT_TRUE(harness_.WaitForClickAt(game, kInTheGame).has_value()) << "the game did not get its click";
  ASSERT_TRUE(WaitFor([&] { return harness_.Windows().GetForegroundWindow() == game; }));

  ASSERT_TRUE(harness_.PressKeys(kHotkey));
  const os::HWND page = WaitForPageInFront(ProgramHarness::kEventMapSize, game);
  ASSERT_NE(page, 0u) << "the page did not come up in front of the game with the focus";
  SaveScreenshot(NameOf(GetParam()) + "-hotkey");
  const os::RECT area = Area(page);
  ASSERT_TRUE(harness_.Click({area.left + area.Width() / 2, area.top + area.Height() / 2}));
  // A click into the game comes after the one on the page: the game has it alone.
  ASSERT_TRUE(harness_.Click(kInTheGame));
  const std::optional<std::vector<os::POINT>> before = harness_.WaitForClickAt(game, kInTheGame);
  ASSERT_TRUE(before.has_value()) << "the game did not get its click back";
  EXPECT_TRUE(before->empty()) << "the game had the click on the page";
  if (GetParam().game == Game::kWine) {
    const std::vector<int> keys = harness_.KeysOf(game);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), kVirtualKeyE), 0) << "the game saw the hotkey";
  }
}

// Over the fullscreen game that has the focus (the program gives it the
// focus when it first shows the bar), the settings dialog comes up in front
// and takes the focus; over a game that grabs the pointer, the logo is
// reached through the hotkey.
using FocusedFullscreenTest = DesktopMatrixTest;

TEST_P(FocusedFullscreenTest, TheSettingsDialogComesUpInFrontOfTheGame) {
  const os::HWND game = StartWithGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  ASSERT_TRUE(WaitFor([&] { return harness_.ShowsTheBarOver(game); }));
  ASSERT_TRUE(WaitFor([&] { return harness_.Windows().GetForegroundWindow() == game; }))
      << "the game does not have the focus";
  ASSERT_TRUE(ReachTheBar(game)) << "the hotkey did not bring the page up in front";

  ASSERT_TRUE(harness_.ClickBar(ProgramHarness::kLogoCentre));
  // Looked for at each try: while a manager frames a window, it is neither
  // in the manager's lists nor a child of the root.
  os::HWND dialog = 0;
  EXPECT_TRUE(WaitFor([&] {
    dialog = harness_.SettingsDialog();
    return ShowsInFront(dialog, game) && harness_.Windows().GetForegroundWindow() == dialog;
  }, kStartupBudget)) << "dialog " << (IsShown(dialog) ? "shown" : "hidden") << ", focus on "
                      << harness_.Windows().GetForegroundWindow() << " (game " << game << ", dialog " << dialog << ")";
  SaveScreenshot(NameOf(GetParam()) + "-settings");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopMatrixTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, ClickableBarTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, FullscreenHotkeyTest, ::testing::ValuesIn(CasesWhere(IsFullscreen)), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, FocusedFullscreenTest, ::testing::ValuesIn(CasesWhere(IsFullscreen)), CaseName);

// twm keeps no EWMH lists: the game is found by its WM_STATE inside twm's
// frame. The main window stays where twm put it (twm gives no frame
// extents), over the game, so only the bar's own look is asked for.
using WithoutClientListsTest = DesktopMatrixTest;

TEST_P(WithoutClientListsTest, TheGameIsFoundAndTheBarShownOnIt) {
  harness_.StartProgram();
  ASSERT_TRUE(WaitFor([this] { return IsShown(harness_.MainWindow()); }, kStartupBudget)) << harness_.ProgramOutput();
  const os::HWND game = StartGame();
  ASSERT_NE(game, 0u) << harness_.ProgramOutput();
  const os::POINT bar = TopLeft(Area(harness_.Bar()));
  const os::POINT logo{bar.x + ProgramHarness::kLogoCentre.x, bar.y + ProgramHarness::kLogoCentre.y};
  EXPECT_TRUE(WaitFor([&] { return ScreenAt(logo) != ScreenAt({bar.x + 1, logo.y}); })) << "the logo does not show";
  SaveScreenshot(NameOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WithoutClientListsTest,
                         ::testing::Values(MatrixCase{WindowManager::kTwm, Game::kStandIn, Mode::kWindowed},
                                           MatrixCase{WindowManager::kTwm, Game::kWine, Mode::kWindowed}),
                         CaseName);

}  // namespace
}  // namespace app
