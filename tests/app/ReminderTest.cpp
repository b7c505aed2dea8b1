// Reminders of the whole program: a watched event the feed says starts
// within the lead time reaches a real notification service (dunst on a
// private session bus); without a bus the program runs on; the tray menu's
// submenu sets the lead time in config.ini. The event feed is a server of
// the test's own, so the start is where the test puts it. Screenshots of the
// open submenu are saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DunstProcess.h"
#include "ProgramHarness.h"
#include "ReadFile.h"
#include "SessionBus.h"
#include "TestHttpServer.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitFor;

constexpr auto kStartupBudget = 20s;
// The first poll comes 1 to 10 s after the bar shows.
constexpr auto kFirstPollBudget = 30s;
constexpr const char* kPollPath = "/api/diabloiv/cache/operate";
// Helltide two and a half minutes away; the other events unknown.
constexpr const char* kHelltideAhead =
    R"({"helltideStatus":false,"helltideLeftTime":150000,"legionStatus":false,"legionLeftTime":-1,)"
    R"("worldBossStatus":false,"worldBossLeftTime":-1})";
constexpr const char* kGameGeometry = "800x500+200+150";
constexpr const char* kNoBus = "unix:path=/nonexistent/emberwatch-test-bus";
constexpr const char* kLogLine = "DesktopNotifier";
// The tray menu: 125 wide, 16-pixel margins, 30-pixel items; the reminder
// submenu's item is the fourth (below "事件页面" and the hotkey's line),
// "提前1分钟" the submenu's second and "关闭" its first.
constexpr int kMenuWidth = 125;
constexpr int kMenuMargin = 16;
constexpr int kMenuItemHeight = 30;
constexpr int kPointerSteps = 10;
constexpr int kTrayClicks = 3;
constexpr int kSubmenuHeight = 2 * kMenuMargin + 4 * kMenuItemHeight;
constexpr int kRemindersRow = 4;

int RowMiddle(int top, int row) { return top + kMenuMargin + (row - 1) * kMenuItemHeight + kMenuItemHeight / 2; }

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

class ReminderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.IsReady());
    feed_.Answer(kPollPath, 200, kHelltideAhead);
    feed_.Start();
  }

  // The program, pointed at the test's feed and at `bus`, with a game for
  // its bar (it polls only while the bar shows).
  bool StartProgramWithGame(const std::string& bus) {
    program_ = &harness_.StartProgram({"EMBERWATCH_API_HOST=" + feed_.Host(), "DBUS_SESSION_BUS_ADDRESS=" + bus});
    return WaitFor([this] { return IsShown(harness_.MainWindow()) && harness_.TrayIcon() != 0; }, kStartupBudget) &&
           harness_.StartGame(kGameGeometry) != 0;
  }

  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }

  std::string Log() const { return testing_support::ReadFile(harness_.ProgramFolder() / "log" / "emberwatch.log"); }
  std::string Config() const { return testing_support::ReadFile(harness_.ProgramFolder() / "config.ini"); }

  // Opens the tray menu, points at the reminder submenu and clicks its `row`.
  void ChooseLeadTime(int row) {
    const os::RECT icon = harness_.ClientArea(harness_.TrayIcon());
    // A click that came before the icon could take one is given again.
    os::HWND menu = 0;
    for (int click = 0; click < kTrayClicks && menu == 0; ++click) {
      ASSERT_TRUE(harness_.Click({(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2}, 3));
      WaitFor([&] { return (menu = harness_.VisibleMenu()) != 0; }, 3s);
    }
    ASSERT_NE(menu, 0u) << "a right click opens the menu";
    const os::RECT items = harness_.ClientArea(menu);
    // Beside the menu: right of it where the screen has room, else left.
    const bool isRight = items.right + kMenuWidth <= harness_.ScreenSize().cx;
    const int submenuLeft = isRight ? items.right : items.left - kMenuWidth;
    const int submenuTop = RowMiddle(items.top, kRemindersRow) - kMenuItemHeight / 2;
    const os::RECT choice{submenuLeft, RowMiddle(submenuTop, row) - 2, submenuLeft + kMenuWidth,
                          RowMiddle(submenuTop, row) + 2};
    const auto below = harness_.Capture(choice);
    // As a hand would, the pointer moves on over the item until the submenu shows.
    bool isShown = false;
    for (int step = 0; step < kPointerSteps && !isShown; ++step) {
      ASSERT_TRUE(harness_.MovePointer({items.left + kMenuWidth / 2 + step % 2, RowMiddle(items.top, kRemindersRow)}));
      isShown = WaitFor([&] { return harness_.Capture(choice) != below; }, 1s);
    }
    ASSERT_TRUE(isShown) << "the submenu shows";
    SaveScreenshot(os::RECT{std::min(items.left, submenuLeft), items.top, std::max(items.right, submenuLeft + kMenuWidth),
                            submenuTop + kSubmenuHeight},
                   "tray-reminder-submenu-" + std::to_string(row) + ".png");
    ASSERT_TRUE(harness_.Click({submenuLeft + kMenuWidth / 2, RowMiddle(submenuTop, row)}));
  }

  void SaveScreenshot(const os::RECT& area, const std::string& name) {
    std::error_code ignored;
    std::filesystem::create_directories(SCREENSHOT_DIR, ignored);
    EXPECT_TRUE(ProgramHarness::SavePng(harness_.Capture(area), std::filesystem::path(SCREENSHOT_DIR) / name));
  }

  ProgramHarness harness_;
  testing_support::TestHttpServer feed_;
  ProgramHarness::Child* program_ = nullptr;
};

TEST_F(ReminderTest, AStartWithinTheLeadTimeReachesTheNotificationService) {
  testing_support::SessionBus bus;
  ASSERT_TRUE(bus.IsRunning());
  testing_support::DunstProcess dunst;
  ASSERT_TRUE(dunst.IsRunning());
  ASSERT_TRUE(StartProgramWithGame(bus.Address())) << harness_.ProgramOutput();
  ASSERT_TRUE(WaitFor([&] { return !dunst.Sent().empty(); }, kFirstPollBudget)) << harness_.ProgramOutput();
  const testing_support::SentNotification sent = dunst.Sent().front();
  EXPECT_TRUE(sent.summary == "地狱狂潮 3分钟后开始" || sent.summary == "地狱狂潮 2分钟后开始") << sent.summary;
  EXPECT_EQ(sent.appName, "Emberwatch");
  EXPECT_EQ(sent.iconName, "emberwatch");
  EXPECT_EQ(sent.textHints.at("sound-name"), "message-new-instant");
  EXPECT_GT(sent.expiryMs, 0);
  EXPECT_EQ(Count(Log(), kLogLine), 0);
}

TEST_F(ReminderTest, WithoutABusTheProgramRunsOnAndLogsOneLine) {
  ASSERT_TRUE(StartProgramWithGame(kNoBus)) << harness_.ProgramOutput();
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kLogLine) > 0; }, kFirstPollBudget)) << harness_.ProgramOutput();
  EXPECT_EQ(program_->WaitForExit(1s), -1) << "the program still runs";
  EXPECT_NE(harness_.TrayIcon(), 0u);
  EXPECT_EQ(Count(Log(), kLogLine), 1) << Log();
}

TEST_F(ReminderTest, TheTrayMenusSubmenuSetsTheLeadTime) {
  ASSERT_TRUE(StartProgramWithGame(kNoBus)) << harness_.ProgramOutput();
  ChooseLeadTime(2);
  EXPECT_TRUE(WaitFor([&] { return Config().find("remind_minutes=1") != std::string::npos; })) << Config();
  ChooseLeadTime(1);
  EXPECT_TRUE(WaitFor([&] { return Config().find("remind_minutes=0") != std::string::npos; })) << Config();
  EXPECT_EQ(program_->WaitForExit(1s), -1) << "the program still runs";
}

}  // namespace
}  // namespace app
