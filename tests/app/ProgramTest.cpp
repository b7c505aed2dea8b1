// The whole program as a player meets it: started from a copy in a folder of
// its own on a private desktop (openbox, trayer, xcompmgr), pointed at the
// local services, with stand-in game windows. Input comes from xdotool; the
// test watches the windows from its own X connections and the reports in
// the tracking server's store.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;
using Picture = ProgramHarness::Picture;

constexpr auto kStartupBudget = 20s;
// Red above this is a page's text, not the dialog's dark page area.
// The bar follows the game from a scan twice a second; it hides within
// about half a second, on a busy machine within some seconds.
constexpr auto kFollowDeadline = 10s;
constexpr auto kHideDeadline = 10s;
// The tip shows 500 ms after the pointer comes (never before), 18 pixels
// below it.
constexpr auto kTipDelayAtLeast = 450ms;
constexpr auto kTipDeadline = 10s;
constexpr auto kReportDeadline = 10s;
constexpr int kTipBelowPointer = 18;

constexpr const char* kGameGeometry = "800x500+200+150";
constexpr os::SIZE kMainWindowSize{922, 532};
// The bar's first child, the logo button.
constexpr int kLogoSide = 84;
// The tray menu: 16-pixel margins and 30-pixel items; "退出" is the sixth,
// below "事件页面", the hotkey's line, the 事件提醒 submenu and "随系统启动".
constexpr int kMenuMargin = 16;
constexpr int kMenuItemHeight = 30;
constexpr int kExitItem = 6;

constexpr const char* kShowReport = "web_diablo4_tools_show";
constexpr const char* kLogoClickReport = "web_diablo4_icon_click";
// One exposure per watched entry (all of them at first start), made while
// the bar starts.
const std::vector<std::string> kStartupDayKeys = {
    "web_diablo4_icon_exposure_helltide", "web_diablo4_icon_exposure_legion", "web_diablo4_icon_exposure_worldboss",
    "diablo4_icon_exposure_lilith"};

os::POINT TopLeft(const os::RECT& rect) { return {rect.left, rect.top}; }

os::POINT Centre(const os::RECT& rect) { return {rect.left + rect.Width() / 2, rect.top + rect.Height() / 2}; }

// The part of a screen picture in `area`.
Picture Crop(const Picture& picture, const os::RECT& area) {
  const os::RECT inside = os::Intersect(area, {0, 0, picture.width, picture.height});
  Picture part{inside.Width(), inside.Height(), {}};
  for (int y = inside.top; y < inside.bottom; ++y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
    part.pixels.insert(part.pixels.end(), row + inside.left, row + inside.right);
  }
  return part;
}

std::string Id(os::HWND hwnd) { return std::to_string(hwnd); }

bool HasAll(const std::vector<std::string>& keys, const std::vector<std::string>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&keys](const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  });
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness_.IsReady()); }

  // Starts the program; whether its main window and its tray icon show
  // within the start-up budget.
  bool StartProgram(const std::vector<std::string>& settings = {}) {
    program_ = &harness_.StartProgram(settings);
    return WaitFor([this] { return IsShown(harness_.MainWindow()) && harness_.TrayIcon() != 0; }, kStartupBudget);
  }

  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }

  os::RECT Area(os::HWND hwnd) { return harness_.ClientArea(hwnd); }

  bool WaitForBarOn(os::HWND game, std::chrono::milliseconds deadline = kFollowDeadline) {
    return WaitFor([&] { return IsShown(harness_.Bar()) && TopLeft(Area(harness_.Bar())) == harness_.ExpectedBarCorner(game); },
                   deadline);
  }

  bool WaitForBarHidden() {
    return WaitFor([this] { return !IsShown(harness_.Bar()); }, kHideDeadline);
  }

  os::POINT LogoCentre() {
    const os::POINT corner = TopLeft(Area(harness_.Bar()));
    return {corner.x + kLogoSide / 2, corner.y + kLogoSide / 2};
  }

  bool WaitForEvents(const std::string& eventId, int count) {
    return WaitFor([&] { return harness_.CountEvents(eventId) == count; }, kReportDeadline);
  }

  // Starts the program once more: it ends at once with 0, and the first
  // one's main window shows in front.
  void ExpectSecondInstanceBringsForward(os::HWND main) {
    EXPECT_EQ(harness_.StartProgram().WaitForExit(kStartupBudget), 0);
    EXPECT_TRUE(WaitFor([&] { return IsShown(main) && harness_.Windows().GetForegroundWindow() == main; }));
  }

  // Whether `window` has drawn itself and the screen shows that in `area`
  // (root coordinates), over `below`: what the screen shows there without it.
  bool IsOnScreen(os::HWND window, const os::RECT& area, const Picture& below) {
    const Picture drawn = harness_.CaptureContents(window, area);
    const bool isDrawn = std::any_of(drawn.pixels.begin(), drawn.pixels.end(), [](std::uint32_t p) { return p != 0; });
    return isDrawn && harness_.Capture(area) != below;
  }

  // Saves the whole screen once `window` shows on it.
  bool SaveScreenshot(os::HWND window, const std::function<Picture(const os::RECT&)>& below, const std::string& name) {
    const os::RECT area = Area(window);
    if (!WaitFor([&] { return IsOnScreen(window, area, below(area)); })) {
      return false;
    }
    std::error_code ignored;  // a folder that cannot be made fails the writing
    std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
    return ProgramHarness::SavePng(harness_.CaptureScreen(), std::filesystem::path(SCREENSHOT_DIR) / name);
  }

  bool ClickBar(os::POINT point) { return harness_.ClickBar(point); }

  bool WaitForPagePainted(os::HWND page) {
    return WaitFor([&] { return harness_.ShowsPagePainted(page); }, kStartupBudget);
  }

  // Clicks a point of a dialog's caption, given from its top right corner.
  bool ClickCaption(os::HWND dialog, os::POINT fromRight) {
    const os::RECT area = Area(dialog);
    return harness_.Click({area.right - fromRight.x, area.top + fromRight.y});
  }

  os::HWND WaitForPage(os::SIZE size) { return harness_.WaitForShownProgramWindow(size); }

  ProgramHarness harness_;
  ProgramHarness::Child* program_ = nullptr;
};

constexpr os::POINT kHelltideButton = ProgramHarness::kHelltideButton;
constexpr os::POINT kWorldBossButton = ProgramHarness::kWorldBossButton;
constexpr os::POINT kLegionButton = ProgramHarness::kLegionButton;
constexpr os::POINT kLilithButton = ProgramHarness::kLilithButton;
constexpr os::SIZE kEventMapSize = ProgramHarness::kEventMapSize;
constexpr os::SIZE kAltarPageSize = ProgramHarness::kAltarPageSize;
// The event-page dialog's enlarged size, and its enlarge and close buttons
// (24 x 24, 9 down, their left edges 64 and 36 from the dialog's right edge).
constexpr os::SIZE kEnlargedMapSize{570, 475};
constexpr os::POINT kEnlargeButtonFromRight{64 - 12, 9 + 12};
constexpr os::POINT kCloseButtonFromRight{36 - 12, 9 + 12};
// Where the bar puts its dialogs.
constexpr os::POINT kDialogOffset{25, 130};

TEST_F(ProgramTest, BarSitsOnTheGameClientCornerFollowsItAndHidesWithIt) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);

  EXPECT_TRUE(WaitForBarOn(game, kStartupBudget))
      << "bar at " << Area(harness_.Bar()).left << "," << Area(harness_.Bar()).top;

  ASSERT_TRUE(harness_.Xdotool({"windowmove", Id(game), "300", "220"}));
  EXPECT_TRUE(WaitForBarOn(game)) << "after a move";

  ASSERT_TRUE(harness_.Xdotool({"windowminimize", Id(game)}));
  EXPECT_TRUE(WaitForBarHidden()) << "after minimising";

  ASSERT_TRUE(harness_.Xdotool({"windowactivate", Id(game)}));
  EXPECT_TRUE(WaitForBarOn(game)) << "after restoring";

  harness_.CloseGame(game);
  EXPECT_TRUE(WaitForBarHidden()) << "after the game window closed";
}

// The browser engine starts only when a page is to be shown: a program that
// shows none carries no engine at all.
TEST_F(ProgramTest, NoBrowserEngineRunsWhileNoPageIsShown) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
  // The bracket keeps the pattern from matching the shell that runs pgrep.
  const std::string engines = "pgrep -f -- '[-]-user-data-dir=" + harness_.ProgramFolder().string() + "' >/dev/null";
  EXPECT_NE(std::system(engines.c_str()), 0) << "an engine runs for the program in " << harness_.ProgramFolder();
  EXPECT_EQ(harness_.ProgramOutput().find("browser engine"), std::string::npos) << harness_.ProgramOutput();
}

// Without any browser engine the program runs on without pages, and says so once.
TEST_F(ProgramTest, WithoutABrowserEngineTheProgramRunsOnAndSaysSoOnce) {
  const std::string missing = (harness_.ProgramFolder() / "no-such-engine").string();
  ASSERT_TRUE(StartProgram({"EMBERWATCH_BROWSER=" + missing})) << harness_.ProgramOutput();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  EXPECT_TRUE(WaitForBarOn(game, kStartupBudget));
  const std::string output = harness_.ProgramOutput();
  const std::size_t said = output.find("no browser engine can run");
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_EQ(output.find("no browser engine can run", said + 1), std::string::npos) << output;
}

TEST_F(ProgramTest, EveryNewGameWindowRequestsAShowReportWithinTheDailyLimit) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND first = harness_.StartGame(kGameGeometry);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(WaitForEvents(kShowReport, 1));
  // Every report the program has made so far is on file: no write of its
  // own races the test's edit.
  std::vector<std::string> dayKeys = kStartupDayKeys;
  dayKeys.push_back(kShowReport);
  ASSERT_TRUE(WaitFor([&] { return HasAll(harness_.ReportedDayKeys(), dayKeys); }));

  // Without today's day key a new game window is reported again. (It opens
  // before the old one closes: X reuses a gone client's window ids.)
  ASSERT_TRUE(harness_.ForgetReport(kShowReport));
  const os::HWND second = harness_.StartGame(kGameGeometry);
  ASSERT_NE(second, 0u);
  harness_.CloseGame(first);
  EXPECT_TRUE(WaitForEvents(kShowReport, 2));
  ASSERT_TRUE(WaitFor([&] { return HasAll(harness_.ReportedDayKeys(), {kShowReport}); }));

  // With it, the next new game window is not.
  const os::HWND third = harness_.StartGame(kGameGeometry);
  ASSERT_NE(third, 0u);
  harness_.CloseGame(second);
  ASSERT_TRUE(WaitForBarOn(third, kStartupBudget));
  // A later report arrives after every earlier one: the logo click's.
  ASSERT_TRUE(harness_.Click(LogoCentre()));
  ASSERT_TRUE(WaitForEvents(kLogoClickReport, 1));
  EXPECT_EQ(harness_.CountEvents(kShowReport), 2);
}

TEST_F(ProgramTest, TrayIconShowsTheMainWindowAndItsMenuEndsTheProgram) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND main = harness_.MainWindow();
  const os::RECT icon = Area(harness_.TrayIcon());

  ASSERT_TRUE(harness_.MinimiseMainWindow());
  ASSERT_TRUE(harness_.Click(Centre(icon), 1));
  EXPECT_TRUE(WaitFor([&] { return IsShown(main); })) << "a left click on the icon shows the main window";

  ASSERT_TRUE(harness_.Click(Centre(icon), 3));
  os::HWND menu = 0;
  ASSERT_TRUE(WaitFor([&] { return (menu = harness_.VisibleMenu()) != 0; })) << "a right click opens the menu";
  const os::RECT items = Area(menu);
  const int exitItemMiddle = items.top + kMenuMargin + (kExitItem - 1) * kMenuItemHeight + kMenuItemHeight / 2;
  ASSERT_TRUE(harness_.Click({Centre(items).x, exitItemMiddle}));
  EXPECT_EQ(program_->WaitForExit(kStartupBudget), 0);
  EXPECT_TRUE(WaitFor([this] { return harness_.TrayIcon() == 0; }));
}

// A stop request while the X server answers nothing (a stalled desktop):
// the program ends within its bound all the same.
TEST_F(ProgramTest, AStopRequestEndsTheProgramWhileTheXServerStalls) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
  harness_.FreezeDesktop(true);
  program_->Signal(SIGTERM);
  const int status = program_->WaitForExit(5s);
  harness_.FreezeDesktop(false);
  EXPECT_EQ(status, 0);
}

TEST_F(ProgramTest, MainWindowIsCentredAndASecondInstanceBringsItForward) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND main = harness_.MainWindow();
  const os::RECT area = Area(main);
  os::RECT work;
  ASSERT_TRUE(harness_.Windows().GetWorkArea(main, work));
  EXPECT_EQ(area.Width(), kMainWindowSize.cx);
  EXPECT_EQ(area.Height(), kMainWindowSize.cy);
  EXPECT_NEAR(Centre(area).x, Centre(work).x, 1);
  EXPECT_NEAR(Centre(area).y, Centre(work).y, 1);

  {
    SCOPED_TRACE("behind the game's window");
    const os::HWND game = harness_.StartGame(kGameGeometry);
    ASSERT_NE(game, 0u);
    // Once the bar shows, the program has brought the new game window
    // forward itself: nothing of its own takes the front later.
    ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
    ASSERT_TRUE(WaitFor([&] { return harness_.Windows().GetForegroundWindow() == game; }));
    ExpectSecondInstanceBringsForward(main);
  }
  {
    SCOPED_TRACE("hidden in the tray");
    ASSERT_TRUE(harness_.MinimiseMainWindow());
    ExpectSecondInstanceBringsForward(main);
  }
}

TEST_F(ProgramTest, LogoTipShowsAfterItsDelayAndStaysInsideTheWorkArea) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  ASSERT_TRUE(harness_.MinimiseMainWindow());
  const os::SIZE screen = harness_.ScreenSize();
  const os::POINT awayFromTheBar{5, screen.cy - 5};

  for (const int gameX : {200, screen.cx - 100}) {
    SCOPED_TRACE("game at x = " + std::to_string(gameX));
    const os::HWND game = harness_.StartGame("800x500+" + std::to_string(gameX) + "+150");
    ASSERT_NE(game, 0u);
    ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
    ASSERT_TRUE(harness_.MovePointer(awayFromTheBar));
    ASSERT_TRUE(WaitFor([this] { return harness_.VisibleTip() == 0; }));

    const os::POINT logo = LogoCentre();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(harness_.MovePointer(logo));
    os::HWND tip = 0;
    ASSERT_TRUE(WaitFor([&] { return (tip = harness_.VisibleTip()) != 0; }, kTipDeadline)) << "no tip";
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(delay.count(), kTipDelayAtLeast.count());

    // Below the pointer, moved in where it would leave the work area.
    const os::RECT tipArea = Area(tip);
    os::RECT work;
    ASSERT_TRUE(harness_.Windows().GetWorkArea(game, work));
    EXPECT_EQ(os::Intersect(tipArea, work), tipArea);
    EXPECT_EQ(TopLeft(tipArea).x, std::min(logo.x, work.right - tipArea.Width()));
    EXPECT_EQ(TopLeft(tipArea).y, std::min(logo.y + kTipBelowPointer, work.bottom - tipArea.Height()));
    ASSERT_TRUE(harness_.MovePointer(awayFromTheBar));
    harness_.CloseGame(game);
    ASSERT_TRUE(WaitForBarHidden());
  }
}

TEST_F(ProgramTest, ScreenshotsOfTheMainWindowTheBarAndTheSettingsDialog) {
  const Picture desktop = harness_.CaptureScreen();
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  EXPECT_TRUE(SaveScreenshot(
      harness_.MainWindow(), [&](const os::RECT& area) { return Crop(desktop, area); }, "main-window.png"));

  ASSERT_TRUE(harness_.MinimiseMainWindow());
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
  const auto overTheGame = [&](const os::RECT& area) { return harness_.CaptureContents(game, area); };
  EXPECT_TRUE(SaveScreenshot(harness_.Bar(), overTheGame, "bar-over-game.png"));

  ASSERT_TRUE(harness_.Click(LogoCentre()));
  const os::HWND dialog = harness_.SettingsDialog();
  ASSERT_TRUE(WaitFor([&] { return IsShown(dialog); }));
  EXPECT_TRUE(SaveScreenshot(dialog, overTheGame, "settings-dialog.png"));
}
// A click on an entry opens its page beside the bar, where the page asks the
// program for its data; the same entry closes it, another switches it.
TEST_F(ProgramTest, EntryClicksOpenSwitchEnlargeAndCloseTheEventPages) {
  ASSERT_TRUE(StartProgram()) << harness_.ProgramOutput();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitForBarOn(game, kStartupBudget));
  const os::POINT bar = TopLeft(Area(harness_.Bar()));

  ASSERT_TRUE(ClickBar(kHelltideButton));
  const os::HWND page = WaitForPage(kEventMapSize);
  ASSERT_NE(page, 0u) << harness_.ProgramOutput();
  EXPECT_EQ(TopLeft(Area(page)), (os::POINT{bar.x + kDialogOffset.x, bar.y + kDialogOffset.y}));
  // The page ran with the bridge: its own report reached the tracking server.
  EXPECT_TRUE(WaitForEvents("web_diablo4_map_view_helltide", 1)) << harness_.ProgramOutput();
  EXPECT_TRUE(WaitForPagePainted(page));
  EXPECT_TRUE(SaveScreenshot(page, [&](const os::RECT& area) { return harness_.CaptureContents(game, area); },
                             "helltide_page.png"));

  ASSERT_TRUE(ClickBar(kHelltideButton));
  EXPECT_TRUE(WaitFor([&] { return !IsShown(page); })) << "a second click closes the page";

  ASSERT_TRUE(ClickBar(kHelltideButton));
  ASSERT_NE(WaitForPage(kEventMapSize), 0u);
  ASSERT_TRUE(ClickBar(kLegionButton));
  EXPECT_TRUE(WaitForEvents("web_diablo4_map_view_legion", 1)) << "Legion replaces Helltide in the open dialog";
  EXPECT_TRUE(IsShown(page));

  ASSERT_TRUE(ClickCaption(page, kEnlargeButtonFromRight));
  EXPECT_NE(WaitForPage(kEnlargedMapSize), 0u);
  ASSERT_TRUE(ClickCaption(page, kCloseButtonFromRight));
  EXPECT_TRUE(WaitFor([&] { return !IsShown(page); }));
  ASSERT_TRUE(ClickBar(kWorldBossButton));
  EXPECT_NE(WaitForPage(kEventMapSize), 0u) << "shown again at the normal size";

  // The altar page, over HTTPS from its own host, is larger.
  ASSERT_TRUE(ClickBar(kLilithButton));
  ASSERT_NE(WaitForPage(kAltarPageSize), 0u);
  EXPECT_TRUE(WaitForEvents("web_diablo4_altar_view", 1)) << harness_.ProgramOutput();
  EXPECT_TRUE(WaitForPagePainted(page));
  EXPECT_TRUE(SaveScreenshot(page, [&](const os::RECT& area) { return harness_.CaptureContents(game, area); },
                             "altar_page.png"));
}

}  // namespace
}  // namespace app
