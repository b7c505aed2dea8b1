// The installed program as a new player runs it: `cmake --install` of this
// build to a root-owned prefix, started from the applications menu's way by
// an unprivileged user with an empty home and nothing in the environment but
// DISPLAY, on a desktop with a window manager, a tray and the stand-in game.
// It runs on its embedded default: the local services on the built-in
// loopback ports, which is why these tests take the lock on those ports and
// nothing else may serve there meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EmbeddedServices.h"
#include "LoopbackSocket.h"
#include "PlayerAccount.h"
#include "ProgramHarness.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "WaitFor.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::WaitFor;
using Child = ProgramHarness::Child;

// Generous: the browser engine and the program start on a busy machine.
constexpr auto kStartDeadline = 30s;
// The first poll comes 1 to 10 seconds after the game shows.
constexpr auto kLiveValuesDeadline = 30s;
constexpr auto kReportDeadline = 20s;
constexpr auto kEndDeadline = 10s;
constexpr auto kPortsFreeDeadline = 70s;
constexpr const char* kGameGeometry = "800x500+200+150";
// The tray menu: 16-pixel margins, 30-pixel items; "随系统启动" is the fifth,
// below "打开主界面", "事件页面", the hotkey's line and the 事件提醒 submenu.
constexpr int kMenuMargin = 16;
constexpr int kMenuItemHeight = 30;
constexpr int kStartAtLoginItem = 5;
// What may run as the player: the program, its services and the browser engine.
constexpr const char* kBusProcesses[] = {"dbus-daemon", "dbus-launch", "dunst"};

bool IsPortFree(int port, int type) {
  const int fd = testing_support::BindLoopback(port, type);
  if (fd >= 0) {
    close(fd);
  }
  return fd >= 0;
}

bool AreDefaultPortsFree() {
  const std::optional<config::EmbeddedServices> services = config::EmbeddedServicesInUse();
  if (!services) {
    return false;
  }
  const int streams[] = {services->apiPort,        services->downloadPort,  services->homePort,
                         services->eventPagePort,  services->altarPagePort, services->trackingHttpsPort};
  return std::all_of(std::begin(streams), std::end(streams), [](int port) { return IsPortFree(port, SOCK_STREAM); }) &&
         IsPortFree(services->trackingDatagramPort, SOCK_DGRAM);
}

os::POINT Centre(const os::RECT& rect) { return {rect.left + rect.Width() / 2, rect.top + rect.Height() / 2}; }

class DefaultPortsInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "making a player's account takes root";
    }
    // The test tree must be open to the player; the prefix stays root's.
    std::filesystem::permissions(temp_.Path(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
    Child install({"cmake", "--install", EMBERWATCH_BUILD_DIR, "--prefix", prefix_.string()}, temp_ / "install.log");
    ASSERT_EQ(install.WaitForExit(120s), 0) << install.Output();
    player_ = std::make_unique<testing_support::PlayerAccount>(temp_ / "home");
    ASSERT_TRUE(player_->Exists());
    ASSERT_TRUE(harness_.IsReady());
    // 47801 to 47805 lie in the range the kernel hands out to any client
    // socket, and a closed connection holds its port for a minute: wait
    // that out. On a shared machine someone else's test may hold one
    // longer; CI runs alone.
    if (!WaitFor(AreDefaultPortsFree, kPortsFreeDeadline)) {
      ASSERT_EQ(std::getenv("CI"), nullptr) << "something serves on the built-in ports already";
      GTEST_SKIP() << "something else holds one of the built-in ports now";
    }
  }

  // The installed program as the player starts it from the menu.
  Child& StartProgram() {
    const std::filesystem::path log = temp_ / ("program-" + std::to_string(programs_.size() + 1) + ".log");
    const std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
    programs_.push_back(
        std::make_unique<Child>(player_->Command({display}, {(prefix_ / "bin/emberwatch").string()}), log));
    return *programs_.back();
  }

  // Whether the program's own services came up. On a shared machine another
  // test may take a built-in port between the check and the start; that
  // skips the test, but under CI (which runs alone) it fails.
  bool HasOwnServices() {
    if (WaitFor([this] { return CountPlayerProcesses("emberwatch-serv") == 1; }, kStartDeadline)) {
      return true;
    }
    EXPECT_EQ(std::getenv("CI"), nullptr) << "the program's services did not start: " << ProgramLog();
    return false;
  }

  bool WaitForMainWindowAndTray() {
    return WaitFor([this] { return harness_.MainWindow() != 0 && harness_.TrayIcon() != 0; }, kStartDeadline);
  }

  // What the player's services hold, as `emberwatch-services events` lists it.
  std::string StoredEvents() {
    Child list(player_->Command({"HOME=" + player_->Home().string()},
                                {(prefix_ / "bin/emberwatch-services").string(), "events", "--limit", "200"}),
               temp_ / "events.log");
    list.WaitForExit(kEndDeadline);
    const std::string listed = list.Output();
    std::filesystem::remove(temp_ / "events.log");
    return listed;
  }

  bool WaitForEvent(const std::string& text, std::chrono::milliseconds deadline = kReportDeadline) {
    return WaitFor([&] { return StoredEvents().find(text) != std::string::npos; }, deadline);
  }

  std::vector<std::string> PlayerProcessNames() const {
    std::vector<std::string> names;
    for (const auto& process : player_->Processes()) {
      names.push_back(process.name);
    }
    return names;
  }

  int CountPlayerProcesses(const std::string& name) const {
    const std::vector<std::string> names = PlayerProcessNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }

  bool HasBusProcesses() const {
    const std::vector<std::string> names = PlayerProcessNames();
    return std::any_of(std::begin(kBusProcesses), std::end(kBusProcesses), [&](const char* bus) {
      return std::find(names.begin(), names.end(), bus) != names.end();
    });
  }

  std::string ProgramLog() const {
    return ReadFile(player_->Home() / ".local/state/emberwatch/log/emberwatch.log");
  }

  std::filesystem::path AutostartFile() const { return player_->Home() / ".config/autostart/emberwatch.desktop"; }

  // Opens the tray menu and clicks its "随系统启动"; what the item showed
  // before the click.
  ProgramHarness::Picture ClickStartAtLogin() {
    const os::RECT icon = harness_.ClientArea(harness_.TrayIcon());
    EXPECT_TRUE(harness_.Click(Centre(icon), 3));
    os::HWND menu = 0;
    EXPECT_TRUE(WaitFor([&] { return (menu = harness_.VisibleMenu()) != 0; }));
    const os::RECT items = harness_.ClientArea(menu);
    const int top = items.top + kMenuMargin + (kStartAtLoginItem - 1) * kMenuItemHeight;
    const os::RECT item{items.left + kMenuMargin, top, items.right - kMenuMargin, top + kMenuItemHeight};
    // The item as drawn before the pointer comes to it: drawn, and the same twice over.
    ProgramHarness::Picture shown;
    EXPECT_TRUE(WaitFor([&] {
      const ProgramHarness::Picture before = shown;
      shown = harness_.CaptureContents(menu, item);
      const bool isDrawn =
          std::any_of(shown.pixels.begin(), shown.pixels.end(), [](std::uint32_t p) { return p != 0; });
      return isDrawn && shown == before;
    }));
    EXPECT_TRUE(harness_.Click(Centre(item)));
    EXPECT_TRUE(WaitFor([this] { return harness_.VisibleMenu() == 0; }));
    return shown;
  }

  testing_support::TempDir temp_;
  const std::filesystem::path prefix_ = temp_ / "prefix";
  std::unique_ptr<testing_support::PlayerAccount> player_;
  ProgramHarness harness_;
  // Declared last, so they end first.
  std::vector<std::unique_ptr<Child>> programs_;
};

TEST_F(DefaultPortsInstallTest, TheInstalledProgramServesItselfLoadsItsPagesAndLeavesNothingBehind) {
  Child& program = StartProgram();
  ASSERT_TRUE(WaitForMainWindowAndTray()) << program.Output();
  if (!HasOwnServices()) {
    GTEST_SKIP() << "another test took a built-in port meanwhile: " << ProgramLog();
  }
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ASSERT_TRUE(WaitFor([&] {
    const os::HWND bar = harness_.Bar();
    const os::RECT area = harness_.ClientArea(bar);
    return bar != 0 && harness_.Windows().IsWindowVisible(bar) &&
           os::POINT{area.left, area.top} == harness_.ExpectedBarCorner(game);
  }, kStartDeadline));
  // Live values: a poll of the event API answered.
  EXPECT_TRUE(WaitForEvent("\"http_status_code\":200", kLiveValuesDeadline)) << StoredEvents() << ProgramLog();

  ASSERT_TRUE(harness_.ClickBar(ProgramHarness::kHelltideButton));
  EXPECT_NE(harness_.WaitForShownProgramWindow(ProgramHarness::kEventMapSize), 0u) << program.Output();
  // The page ran with the bridge: its own report reached the tracking store.
  EXPECT_TRUE(WaitForEvent("web_diablo4_map_view_helltide")) << StoredEvents() << program.Output();

  // The altar page comes over HTTPS from the services, whose CA the program
  // trusts; its altars came from their download host.
  ASSERT_TRUE(harness_.ClickBar(ProgramHarness::kLilithButton));
  EXPECT_NE(harness_.WaitForShownProgramWindow(ProgramHarness::kAltarPageSize), 0u) << program.Output();
  EXPECT_TRUE(WaitForEvent("web_diablo4_altar_view")) << StoredEvents() << program.Output();
  EXPECT_EQ(ProgramLog().find("failed"), std::string::npos) << ProgramLog();

  // No session bus: reminders are off, and no bus or daemon was started.
  EXPECT_NE(ProgramLog().find("notifications are off (no session bus)"), std::string::npos) << ProgramLog();
  EXPECT_FALSE(HasBusProcesses());

  program.Stop();
  EXPECT_TRUE(WaitFor([this] { return player_->Processes().empty(); }, kEndDeadline))
      << "left running: " << ::testing::PrintToString(PlayerProcessNames());
}

TEST_F(DefaultPortsInstallTest, StartedTwiceOneSetOfServicesRuns) {
  Child& first = StartProgram();
  ASSERT_TRUE(WaitForMainWindowAndTray()) << first.Output();
  if (!HasOwnServices()) {
    GTEST_SKIP() << "another test took a built-in port meanwhile: " << ProgramLog();
  }
  EXPECT_EQ(StartProgram().WaitForExit(kStartDeadline), 0);
  EXPECT_EQ(CountPlayerProcesses("emberwatch-serv"), 1);
  EXPECT_EQ(CountPlayerProcesses("emberwatch"), 1);
}

TEST_F(DefaultPortsInstallTest, TheStartAtLoginItemWritesAndRemovesTheAutostartEntryAndShowsIt) {
  Child& program = StartProgram();
  ASSERT_TRUE(WaitForMainWindowAndTray()) << program.Output();
  const ProgramHarness::Picture unticked = ClickStartAtLogin();
  ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(AutostartFile()); }));
  EXPECT_EQ(ReadFile(AutostartFile()), ReadFile(prefix_ / "share/applications/emberwatch.desktop"));
  const ProgramHarness::Picture ticked = ClickStartAtLogin();
  EXPECT_NE(ticked, unticked) << "the item shows that the entry is there";
  EXPECT_TRUE(WaitFor([this] { return !std::filesystem::exists(AutostartFile()); }));
  EXPECT_EQ(ClickStartAtLogin(), unticked);
  EXPECT_TRUE(WaitFor([this] { return std::filesystem::exists(AutostartFile()); }));
}

}  // namespace
}  // namespace app
