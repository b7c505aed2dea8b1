// The overlay bar and its settings dialog in this process, on the program's
// own resources, under a private X server with openbox: entries follow the
// schedule and the watch switches, the dialog stores and announces its
// changes, and the bar sits on a game window's client corner.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "CommandOutput.h"
#include "Config.h"
#include "ConfigFile.h"
#include "DesktopWindows.h"
#include "DiabloIVDataManager.h"
#include "EmberwatchMainDlg.h"
#include "ProgramControls.h"
#include "ProgramResources.h"
#include "ReadFile.h"
#include "SCheckBox.h"
#include "TextConversion.h"
#include "TextRenderer.h"
#include "ToolkitEnvironment.h"
#include "UiMessages.h"
#include "WaitFor.h"
#include "WindowApi.h"

namespace ui {
namespace {

using testing_support::ToolkitEnvironment;
using namespace std::chrono_literals;

constexpr toolkit::Color kOpenText{0xE6, 0x8F, 0x4A, 255};
constexpr toolkit::Color kClosedText{0xBE, 0xB6, 0xA7, 255};

using testing_support::ConfigFile;

using testing_support::ReadFile;

using testing_support::CommandOutput;

// A game window made by the test: a framed X11 window of the game's class,
// or of the instance and class given (as Proton and Wine name it).
class GameWindow {
 public:
  GameWindow(const std::string& display, int x, int y, std::string instance = "diablo iv.exe",
             std::string className = "Diablo IV Main Window Class", unsigned width = 800, unsigned height = 500)
      : display_(XOpenDisplay(display.c_str())) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0, 0x202020);
    XClassHint hint{instance.data(), className.data()};
    XSetClassHint(display_, window_, &hint);
    XSizeHints size{};
    size.flags = USPosition | USSize;
    XSetWMNormalHints(display_, window_, &size);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~GameWindow() {
    if (window_ != 0) {
      XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
  }
  os::HWND Handle() const { return window_; }
  void Minimise() {
    XIconifyWindow(display_, window_, DefaultScreen(display_));
    XSync(display_, False);
  }
  void Restore() {
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  void Move(int x, int y) {
    XMoveWindow(display_, window_, x, y);
    XSync(display_, False);
  }
  void Close() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
  }
  // Where the bar belongs: the client area's corner when the frame is as
  // thick at the bottom as at the sides, else off by the difference.
  os::POINT BarCorner() {
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    const std::array<long, 4> frame = FrameExtents();  // left, right, top, bottom
    const long border = (frame[0] + frame[1]) / 2;
    return {static_cast<int>(x - frame[0] + border), static_cast<int>(y + frame[3] - border)};
  }
  bool IsFramed() { return FrameExtents() != std::array<long, 4>{}; }

 private:
  std::array<long, 4> FrameExtents() {
    std::array<long, 4> extents{};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        count == 4) {
      std::copy_n(reinterpret_cast<const long*>(data), 4, extents.begin());
    }
    XFree(data);
    return extents;
  }

  Display* display_;
  Window window_ = 0;
};

class OverlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No poll reaches a server and no report leaves the machine; the
    // settings start from nothing.
    setenv("EMBERWATCH_API_HOST", "127.0.0.1:1", 1);
    setenv("EMBERWATCH_TRACKING_ADDR", "", 1);
    std::filesystem::remove(ConfigFile());
    environment_ = new ToolkitEnvironment(toolkit::ProgramResources(), controls::RegisterProgramControls);
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(environment_->IsReady());
    data::DiabloIVDataManager& manager = Manager();
    for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
      manager.SetWatchOption(info.event, 1);
    }
    manager.SetAlpha(100);
    bar_ = std::make_unique<EmberwatchMainDlg>();
    ASSERT_NE(bar_->Create(0, 0x02010000, os::WS_EX_TOPMOST, 0, 0, 560, 125), 0u);
    os::SendMessage(bar_->Handle(), os::WM_INITDIALOG, 0, 0);
    bar_->UpdateNow();
  }
  void TearDown() override { bar_.reset(); }

  static data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

  // The window named `name` in the entry `entry`. A missing one fails the
  // test (once per name) and stands in as a detached window, so the test goes
  // on instead of crashing the suite.
  toolkit::SWindow& Child(std::string_view entry, std::string_view name) {
    toolkit::SWindow& option = Entry(entry);
    return FoundOrMissing(option.FindChildByName(name), std::string(entry) + "/" + std::string(name));
  }
  toolkit::SWindow& Entry(std::string_view name) { return FoundOrMissing(bar_->FindChildByName(name), name); }
  toolkit::SWindow& FoundOrMissing(toolkit::SWindow* found, std::string_view name) {
    if (found == nullptr) {
      if (missingNames_.insert(std::string(name)).second) {
        ADD_FAILURE() << "the bar has no window " << name;
      }
      return missing_;
    }
    return *found;
  }

  // Gives the data manager a new event document and has the bar show it.
  void Schedule(const std::string& document) {
    Manager().ParseSchedule(document);
    os::SendMessage(bar_->Handle(), UM_SCHEDULE_UPDATED, 0, 0);
  }

  static ToolkitEnvironment* environment_;
  std::unique_ptr<EmberwatchMainDlg> bar_;
  toolkit::SWindow missing_;
  std::set<std::string> missingNames_;
};

ToolkitEnvironment* OverlayTest::environment_ = nullptr;

const toolkit::ISkinObj* SkinNamed(const char* name) {
  return toolkit::SApplication::Instance()->Definition().GetSkin(name).get();
}

TEST_F(OverlayTest, EntriesShowOpenAndClosedLooksAndCountDowns) {
  Schedule(R"({"helltideStatus":true,"helltideLeftTime":3661000,"legionStatus":false,"legionLeftTime":125000,)"
           R"("worldBossStatus":true})");
  toolkit::SWindow& helltideTime = Child("helltide_option", "time");
  EXPECT_EQ(Child("helltide_option", "btn").GetSkin(), SkinNamed("btn_helltide_open"));
  EXPECT_TRUE(Child("helltide_option", "status").IsVisible());
  EXPECT_EQ(helltideTime.GetTextStyle().color, kOpenText);
  // The ticker counts down meanwhile, so the text is one of two.
  const std::wstring text = helltideTime.GetWindowText();
  EXPECT_TRUE(text == L"01:01:01" || text == L"01:01:00") << std::string(text.begin(), text.end());
  EXPECT_EQ(Child("helltide_option", "time_black").GetWindowText(), text);

  EXPECT_EQ(Child("legion_option", "btn").GetSkin(), SkinNamed("btn_legion_close"));
  EXPECT_FALSE(Child("legion_option", "status").IsVisible());
  EXPECT_EQ(Child("legion_option", "title").GetTextStyle().color, kClosedText);
  EXPECT_TRUE(Child("legion_option", "time").IsVisible());

  // World Boss is under way but its time is unknown: open look, no count-down.
  EXPECT_EQ(Child("worldboss_option", "btn").GetSkin(), SkinNamed("btn_worldboss_open"));
  EXPECT_FALSE(Child("worldboss_option", "time").IsVisible());
  EXPECT_EQ(Child("worldboss_option", "time").GetWindowText(), L"");
}

TEST_F(OverlayTest, OnceASecondTheCountDownsGoDownAndThePollIntervalFollowsTheNearestChange) {
  Schedule(R"({"helltideStatus":true,"helltideLeftTime":3661000,"legionLeftTime":125000,"worldBossLeftTime":7200000})");
  const std::int64_t before = Manager().GetScheduleSnapshot().LeftTimeOf(data::WatchedEvent::kHelltide);
  toolkit::SWindow& helltideTime = Child("helltide_option", "time");
  EXPECT_TRUE(environment_->PumpUntil([&] { return helltideTime.GetWindowText() == L"01:00:59"; }))
      << std::string(helltideTime.GetWindowText().begin(), helltideTime.GetWindowText().end());
  EXPECT_LE(Manager().GetScheduleSnapshot().LeftTimeOf(data::WatchedEvent::kHelltide), before - 2000);
  // Legion's 125 s are the nearest change: a poll every 30 s.
  EXPECT_TRUE(environment_->PumpUntil([&] { return Manager().GetPollInterval() == 30000; }));
}

TEST_F(OverlayTest, AnAnnouncedEventKeepsItsLookAndIsHighlighted) {
  Schedule(R"({"legionStatus":true,"legionLeftTime":60000})");
  EXPECT_EQ(Child("legion_option", "btn").GetSkin(), SkinNamed("btn_legion_open"));
  Schedule(R"({"legionStatus":false,"legionLocation":"Kyovashad","legionLeftTime":60000})");
  ASSERT_EQ(Manager().GetScheduleSnapshot().StatusOf(data::WatchedEvent::kLegion), data::kEventAnnounced);
  EXPECT_EQ(Child("legion_option", "btn").GetSkin(), SkinNamed("btn_legion_open"));
  EXPECT_TRUE(Child("legion_option", "status").IsVisible());
  EXPECT_EQ(Child("legion_option", "time").GetTextStyle().color, kOpenText);
  Schedule(R"({"legionStatus":false,"legionLeftTime":60000})");
  EXPECT_EQ(Child("legion_option", "btn").GetSkin(), SkinNamed("btn_legion_close"));
  EXPECT_FALSE(Child("legion_option", "status").IsVisible());
}

// "HH:MM:SS" as seconds; -1 when the text is not one.
long long SecondsOf(const std::wstring& text) {
  unsigned hours = 0;
  unsigned minutes = 0;
  unsigned seconds = 0;
  return std::swscanf(text.c_str(), L"%u:%u:%u", &hours, &minutes, &seconds) == 3
             ? hours * 3600LL + minutes * 60LL + seconds
             : -1;
}

TEST_F(OverlayTest, FromItsFirstPaintTheBarShowsMarkedPredictionsUntilTheFeedAnswers) {
  // No game window yet: the bar is hidden, so no poll has been made, and
  // nothing has been pumped since it started. The shipped cadence has a
  // Helltide under way in the first 55 minutes of every UTC hour.
  ASSERT_FALSE(bar_->IsWindowVisible());
  toolkit::SWindow& time = Child("helltide_option", "time");
  ASSERT_TRUE(time.GetWindowText().starts_with(L"≈"));
  EXPECT_TRUE(time.IsVisible());

  const std::time_t now = std::time(nullptr);
  const long long intoHour = now % 3600;
  const bool isUnderWay = intoHour < 55 * 60;
  const long long expectedLeft = isUnderWay ? 55 * 60 - intoHour : 3600 - intoHour;
  EXPECT_NEAR(static_cast<double>(SecondsOf(time.GetWindowText().substr(1))), static_cast<double>(expectedLeft), 2.0);
  EXPECT_EQ(Child("helltide_option", "btn").GetSkin(),
            SkinNamed(isUnderWay ? "btn_helltide_open" : "btn_helltide_close"));
  EXPECT_EQ(Child("helltide_option", "btn").GetToolTipText(), L"地狱狂潮（时间按游戏周期预测）");
  // The mark still fits the count-down's box.
  EXPECT_LE(toolkit::TextRenderer::Measure(L"≈00:00:00", time.GetTextStyle().font).cx, time.GetWindowRect().Width());
  for (const char* entry : {"legion_option", "worldboss_option"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(Child(entry, "time").GetWindowText().starts_with(L"≈"));
    EXPECT_TRUE(Child(entry, "time").IsVisible());
  }
  EXPECT_EQ(Child("lilith_option", "btn").GetToolTipText(), L"莉莉丝祭坛");

  // The first answer replaces every prediction at once.
  Schedule(R"({"helltideStatus":false,"helltideLeftTime":600000,"legionLeftTime":60000,"worldBossLeftTime":60000})");
  // The ticker may count a second down meanwhile.
  EXPECT_NEAR(static_cast<double>(SecondsOf(time.GetWindowText())), 600.0, 1.0);
  EXPECT_NEAR(static_cast<double>(SecondsOf(Child("legion_option", "time").GetWindowText())), 60.0, 1.0);
  EXPECT_NEAR(static_cast<double>(SecondsOf(Child("worldboss_option", "time").GetWindowText())), 60.0, 1.0);
  EXPECT_EQ(Child("helltide_option", "btn").GetToolTipText(), L"地狱狂潮");
  EXPECT_EQ(Child("helltide_option", "btn").GetSkin(), SkinNamed("btn_helltide_close"));
}

TEST_F(OverlayTest, SwitchesDecideWhichEntriesShowAndHiddenOnesTakeNoSpace) {
  for (const char* name : {"helltide_option", "worldboss_option", "legion_option", "lilith_option"}) {
    EXPECT_TRUE(Entry(name).IsVisible()) << name;
  }
  for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
    Manager().SetWatchOption(info.event, 0);
  }
  os::PostMessage(bar_->Handle(), UM_WATCH_CHANGED, 0, 0);
  ASSERT_TRUE(environment_->PumpUntil([&] { return !Entry("lilith_option").IsVisible(); }));
  for (const char* name : {"helltide_option", "worldboss_option", "legion_option"}) {
    EXPECT_FALSE(Entry(name).IsVisible()) << name;
  }
  Manager().SetWatchOption(data::WatchedEvent::kLegion, 1);
  os::PostMessage(bar_->Handle(), UM_WATCH_CHANGED, 0, 0);
  ASSERT_TRUE(environment_->PumpUntil([&] { return Entry("legion_option").IsVisible(); }));
  bar_->UpdateNow();
  // The one entry left closes up to the logo.
  EXPECT_EQ(Entry("legion_option").GetWindowRect().left, bar_->FindChildByName("btn_logo")->GetWindowRect().right + 6);
}

// The scale slider applies its scale once it rests and is let go: held
// still on the rail, nothing grows under the pointer; let go, the windows
// draw at the new scale and config.ini keeps it.
TEST_F(OverlayTest, TheScaleSliderAppliesItsScaleOnceLetGoAndStoresIt) {
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  ASSERT_NE(dialog, nullptr);
  toolkit::SWindow* slider = dialog->FindChildByName("slider_scale");
  ASSERT_NE(slider, nullptr);
  dialog->UpdateNow();
  const os::RECT rail = slider->GetWindowRect();
  const os::POINT nearTheEnd{rail.left + rail.Width() - 8, (rail.top + rail.bottom) / 2};
  slider->OnLButtonDown(nearTheEnd, os::MK_LBUTTON);
  EXPECT_EQ(dialog->FindChildByName("scale_num")->GetWindowText(), L"200%");
  EXPECT_FALSE(environment_->PumpUntil([&] { return environment_->App().GetScale().Percent() != 100; }, 1s))
      << "applied while held";
  slider->OnLButtonUp(nearTheEnd, 0);
  EXPECT_TRUE(environment_->PumpUntil([&] { return environment_->App().GetScale().Percent() == 200; }));
  EXPECT_EQ(bar_->GetClientSize(), (os::SIZE{1120, 250}));
  EXPECT_NE(ReadFile(ConfigFile()).find("scale=200"), std::string::npos);
  Manager().SetScale(100);
  environment_->App().SetUserScale(100);
}

TEST_F(OverlayTest, OpacityMovesBothWindowsAndIsStored) {
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  ASSERT_NE(dialog, nullptr);
  toolkit::SWindow* slider = dialog->FindChildByName("slider_opacity");
  ASSERT_NE(slider, nullptr);
  toolkit::EventSliderPos moved(slider, 10);
  slider->FireEvent(moved);
  EXPECT_EQ(dialog->FindChildByName("opacity_num")->GetWindowText(), L"10");
  EXPECT_EQ(dialog->GetRoot()->GetAlpha(), 25);
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->GetRoot()->GetAlpha() == 25; }));
  EXPECT_NE(ReadFile(ConfigFile()).find("alpha=10"), std::string::npos);

  toolkit::EventSliderPos full(slider, 100);
  slider->FireEvent(full);
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->GetRoot()->GetAlpha() == 255; }));
  EXPECT_EQ(dialog->FindChildByName("opacity_num")->GetWindowText(), L"100");
}

TEST_F(OverlayTest, EachBoxSwitchesItsOwnEntryAtOnce) {
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  const struct {
    const char* box;
    const char* entry;
    data::WatchedEvent event;
  } cases[] = {{"cb_helltide", "helltide_option", data::WatchedEvent::kHelltide},
               {"cb_legion", "legion_option", data::WatchedEvent::kLegion},
               {"cb_worldboss", "worldboss_option", data::WatchedEvent::kWorldBoss},
               {"cb_lilith", "lilith_option", data::WatchedEvent::kLilith}};
  for (const auto& c : cases) {
    auto* box = dialog->FindChildByName2<toolkit::SCheckBox>(c.box);
    ASSERT_NE(box, nullptr) << c.box;
    EXPECT_TRUE(box->IsChecked()) << c.box;
    box->OnClick();  // what a click does: toggle, then report
    EXPECT_FALSE(box->IsChecked()) << c.box;
    ASSERT_TRUE(environment_->PumpUntil([&] { return !Entry(c.entry).IsVisible(); })) << c.box;
    EXPECT_EQ(Manager().GetWatchOption(c.event), 0) << c.box;
    for (const auto& other : cases) {
      EXPECT_EQ(Entry(other.entry).IsVisible(), &other != &c) << c.box << " / " << other.entry;
    }
    box->OnClick();
    ASSERT_TRUE(environment_->PumpUntil([&] { return Entry(c.entry).IsVisible(); })) << c.box;
  }
}

TEST_F(OverlayTest, ShareCopiesTheHomePageAndCountsDown) {
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  toolkit::SWindow* share = dialog->FindChildByName("btn_share");
  ASSERT_NE(share, nullptr);
  share->FireCommand();
  EXPECT_EQ(share->GetWindowText(), L"已复制(3)");
  EXPECT_TRUE(share->IsDisabled());
  // The clipboard serves the text from its own thread.
  EXPECT_TRUE(testing_support::WaitFor(
      [] { return CommandOutput("xclip -o -selection clipboard 2>/dev/null") == "http://127.0.0.1:47803/"; }));
  for (const wchar_t* text : {L"已复制(2)", L"已复制(1)", L"分享"}) {
    EXPECT_TRUE(environment_->PumpUntil([&] { return share->GetWindowText() == text; }, 3s))
        << os::WideToUtf8(text);
  }
  EXPECT_FALSE(share->IsDisabled());

  // Sharing again counts down from the start.
  share->FireCommand();
  EXPECT_EQ(share->GetWindowText(), L"已复制(3)");
  EXPECT_TRUE(environment_->PumpUntil([&] { return share->GetWindowText() == L"已复制(2)"; }, 3s));
}

TEST_F(OverlayTest, TheBarFollowsTheGameWindowAndHidesWithIt) {
  GameWindow game(environment_->Display(), 200, 150);
  ASSERT_TRUE(testing_support::WaitFor([&] { return game.IsFramed(); }));
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible(); }, 5s));
  EXPECT_EQ(bar_->GameWindow(), game.Handle());
  const auto isOnCorner = [&] {
    const os::POINT corner = game.BarCorner();
    const os::RECT rect = bar_->GetWindowRect();
    return rect.left == corner.x && rect.top == corner.y;
  };
  EXPECT_TRUE(environment_->PumpUntil(isOnCorner));

  // The window manager moves the game a little later: the bar must follow
  // it to the new place, not merely still sit on the old one.
  const os::POINT before = game.BarCorner();
  game.Move(420, 260);
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::POINT corner = game.BarCorner();
    return (corner.x != before.x || corner.y != before.y) && isOnCorner();
  }));

  game.Minimise();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !bar_->IsWindowVisible(); }));
  game.Restore();
  EXPECT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible(); }));
  EXPECT_TRUE(environment_->PumpUntil(isOnCorner));

  game.Close();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !bar_->IsWindowVisible(); }));
  EXPECT_EQ(bar_->GameWindow(), 0u);
}

TEST(GameWindowMatchTest, TheGameIsKnownByItsClassOrByItsNamesUnderProtonAndWine) {
  setenv("EMBERWATCH_GAME_CLASSES", "MyGame;", 1);
  using Match = EmberwatchMainDlg::GameMatch;
  const struct {
    const wchar_t* instance;
    const wchar_t* className;
    Match match;
  } cases[] = {
      {L"diablo iv.exe", L"Diablo IV Main Window Class", Match::kGameClass},
      {L"", L"Diablo IV Main Window Class", Match::kGameClass},
      {L"x", L"diablo iv main window class", Match::kNone},  // the game's own class is exact
      {L"steam_app_2344520", L"steam_app_2344520", Match::kKnownName},
      {L"Diablo IV.exe", L"Wine", Match::kKnownName},
      {L"DIABLO IV.EXE", L"DIABLO IV.EXE", Match::kKnownName},
      {L"Wine", L"Wine", Match::kNone},
      {L"steam_app_2344521", L"steam", Match::kNone},
      {L"launcher", L"MYGAME", Match::kKnownName},
      {L"mygame", L"x", Match::kKnownName},
      {L"", L"", Match::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmberwatchMainDlg::MatchGameWindow({c.instance, c.className}, EmberwatchMainDlg::KnownGameNames()), c.match)
        << os::WideToUtf8(c.instance) << " / " << os::WideToUtf8(c.className);
  }
  unsetenv("EMBERWATCH_GAME_CLASSES");
}

// The scan speeds up only while the player drags the game window by its
// frame, not while the button is held in the game itself.
TEST(GameWindowMatchTest, OnlyTheFrameStartsADrag) {
  const os::RECT frame{100, 70, 920, 600};  // title bar 70..100, borders of 10
  const os::RECT client{110, 100, 910, 590};
  const struct {
    os::POINT pointer;
    bool isOnFrame;
  } cases[] = {{{500, 80}, true},   {{105, 300}, true},   {{500, 595}, true},  {{500, 300}, false},
               {{110, 100}, false}, {{909, 589}, false},  {{50, 80}, false},   {{920, 80}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(EmberwatchMainDlg::IsOnFrame(frame, client, c.pointer), c.isOnFrame)
        << c.pointer.x << "," << c.pointer.y;
  }
}

// Under Proton a launcher or a splash screen can share the game's class;
// the game is the largest of them. Under Wine the executable names it.
TEST_F(OverlayTest, ProtonAndWineWindowsAreFoundAndTheLargestOneIsTheGame) {
  auto splash = std::make_unique<GameWindow>(environment_->Display(), 40, 40, "steam_app_2344520", "steam_app_2344520",
                                             320, 180);
  GameWindow proton(environment_->Display(), 380, 200, "steam_app_2344520", "steam_app_2344520");
  ASSERT_TRUE(testing_support::WaitFor([&] { return splash->IsFramed() && proton.IsFramed(); }));
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible() && bar_->GameWindow() == proton.Handle(); },
                                      5s));
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::POINT corner = proton.BarCorner();
    const os::RECT rect = bar_->GetWindowRect();
    return rect.left == corner.x && rect.top == corner.y;
  }));

  proton.Close();
  splash.reset();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !bar_->IsWindowVisible(); }));
  GameWindow wine(environment_->Display(), 200, 150, "Diablo IV.exe", "Wine");
  ASSERT_TRUE(testing_support::WaitFor([&] { return wine.IsFramed(); }));
  EXPECT_TRUE(
      environment_->PumpUntil([&] { return bar_->IsWindowVisible() && bar_->GameWindow() == wine.Handle(); }, 5s));
}

TEST_F(OverlayTest, ClosingTheSettingDialogOnlyHidesIt) {
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  dialog->ShowWindow(os::SW_SHOW);
  ASSERT_TRUE(environment_->PumpUntil([&] { return dialog->IsWindowVisible(); }));
  os::PostMessage(dialog->Handle(), os::WM_CLOSE, 0, 0);
  ASSERT_TRUE(environment_->PumpUntil([&] { return !dialog->IsWindowVisible(); }));
  EXPECT_TRUE(os::IsWindow(dialog->Handle()));
  // The logo shows it again.
  bar_->FindChildByName("btn_logo")->FireCommand();
  EXPECT_TRUE(environment_->PumpUntil([&] { return dialog->IsWindowVisible(); }));
}

TEST_F(OverlayTest, DraggingTheSettingDialogStopsItFollowingTheGame) {
  GameWindow game(environment_->Display(), 100, 100);
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible(); }, 5s));
  DiabloIVSettingDlg* dialog = bar_->SettingDialog();
  dialog->ShowWindow(os::SW_SHOW);
  ASSERT_TRUE(environment_->PumpUntil([&] { return dialog->IsWindowVisible(); }));
  EXPECT_TRUE(dialog->FollowsGame());

  // Press on the caption and drag; the window manager moves the dialog.
  const os::RECT rect = dialog->GetWindowRect();
  const std::string x = std::to_string(rect.left + 100);
  const std::string y = std::to_string(rect.top + 20);
  ASSERT_EQ(ToolkitEnvironment::Run("xdotool mousemove " + x + " " + y + " mousedown 1"), 0);
  // The press reaches the dialog, which hands the drag to the window manager;
  // only then does moving the pointer move the dialog.
  EXPECT_TRUE(environment_->PumpUntil([&] {
    ToolkitEnvironment::Run("xdotool mousemove_relative 2 3");
    return !dialog->FollowsGame();
  }));
  ASSERT_EQ(ToolkitEnvironment::Run("xdotool mouseup 1"), 0);
  EXPECT_NE(dialog->GetWindowRect().top, rect.top);
}

TEST_F(OverlayTest, ClicksOpenSwitchAndCloseTheEventPagesAndMoveTheRing) {
  Schedule(R"({"helltideStatus":true,"helltideLeftTime":600000,"legionStatus":false,"legionLeftTime":60000,)"
           R"("worldBossStatus":false,"worldBossLocation":"Scosglen"})");
  OstrelBrowserDialog* page = bar_->BrowserDialog();
  ASSERT_NE(page, nullptr);
  const auto click = [&](std::string_view entry) { Child(entry, "btn").FireCommand(); };
  const auto rings = [&] {
    std::string shown;
    for (const char* entry : {"helltide_option", "legion_option", "worldboss_option"}) {
      shown += Child(entry, "actived").IsVisible() ? "1" : "0";
    }
    return shown;
  };
  const std::wstring host = os::Utf8ToWide(config::EventPageHost());

  click("helltide_option");
  ASSERT_TRUE(environment_->PumpUntil([&] { return page->IsWindowVisible(); }));
  EXPECT_EQ(page->GetUrl(), L"http://" + host + L"/tools/dist/index.html?type=helltide");
  EXPECT_EQ(rings(), "100");
  // Another entry switches the page; a closed event shows no ring.
  click("legion_option");
  EXPECT_EQ(page->GetUrl(), L"http://" + host + L"/tools/dist/index.html?type=legion");
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_EQ(rings(), "000");
  // An announced World Boss counts as under way for its ring.
  click("worldboss_option");
  EXPECT_EQ(rings(), "001");
  // A second click on the open entry closes its page and its ring.
  click("worldboss_option");
  ASSERT_TRUE(environment_->PumpUntil([&] { return !page->IsWindowVisible(); }));
  EXPECT_EQ(rings(), "000");
  // The altar page has no ring and is served over HTTPS from its own host.
  click("helltide_option");
  click("lilith_option");
  EXPECT_EQ(page->GetUrl(),
            L"https://" + os::Utf8ToWide(config::AltarPageHost()) + L"/2023/diabloDemo/dist/index.html");
  EXPECT_EQ(rings(), "000");
  // The logo closes the page before it opens the settings.
  ASSERT_TRUE(environment_->PumpUntil([&] { return page->IsWindowVisible(); }));
  bar_->FindChildByName("btn_logo")->FireCommand();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !page->IsWindowVisible(); }));
  EXPECT_TRUE(environment_->PumpUntil([&] { return bar_->SettingDialog()->IsWindowVisible(); }));
  // An entry click hides the settings again.
  click("legion_option");
  EXPECT_TRUE(environment_->PumpUntil([&] { return !bar_->SettingDialog()->IsWindowVisible(); }));
}

TEST_F(OverlayTest, TheEventPageFollowsTheGameUntilDraggedAndClosesWhenTheGameHides) {
  GameWindow game(environment_->Display(), 100, 100);
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible(); }, 5s));
  OstrelBrowserDialog* page = bar_->BrowserDialog();
  Child("helltide_option", "btn").FireCommand();
  ASSERT_TRUE(environment_->PumpUntil([&] { return page->IsWindowVisible(); }));
  const os::POINT corner = game.BarCorner();
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::RECT rect = page->GetWindowRect();
    return rect.left == corner.x + 25 && rect.top == corner.y + 130 && rect.Width() == 288 && rect.Height() == 274;
  })) << page->GetWindowRect().left << "," << page->GetWindowRect().top;
  // The window manager may hide the page with the game it belongs to
  // before the bar closes it.
  game.Minimise();
  EXPECT_TRUE(environment_->PumpUntil(
      [&] { return !page->IsWindowVisible() && !Child("helltide_option", "actived").IsVisible(); }, 5s));
}

// The hotkey over the game: the page of the soonest watched event (an
// event under way first, then the least time left), in front and focused;
// pressed again, or Escape, or the close button, and the game has its
// focus back.
TEST_F(OverlayTest, TheHotkeyBringsTheSoonestPageUpAndGivesTheGameItsFocusBack) {
  GameWindow game(environment_->Display(), 100, 100);
  ASSERT_TRUE(environment_->PumpUntil([&] { return bar_->IsWindowVisible(); }, 5s));
  const auto desktop = os::DesktopWindows::Open();
  ASSERT_NE(desktop, nullptr);
  OstrelBrowserDialog* page = bar_->BrowserDialog();
  const std::wstring pages = L"http://" + os::Utf8ToWide(config::EventPageHost()) + L"/tools/dist/index.html?type=";
  const auto isFocused = [&](os::HWND hwnd) {
    return environment_->PumpUntil([&] { return desktop->GetForegroundWindow() == hwnd; }, 5s);
  };
  const auto opensWithFocus = [&](const std::wstring& kind) {
    return environment_->PumpUntil([&] { return page->IsWindowVisible() && page->GetUrl() == pages + kind; }, 5s) &&
           isFocused(page->Handle());
  };
  const auto dismisses = [&](const std::function<void()>& dismiss) {
    dismiss();
    return environment_->PumpUntil([&] { return !page->IsWindowVisible(); }, 5s) && isFocused(game.Handle());
  };

  Schedule(R"({"helltideLeftTime":3600000,"legionLeftTime":125000,"worldBossLeftTime":500000})");
  bar_->OnHotkey();
  EXPECT_TRUE(opensWithFocus(L"legion")) << "the least time left";
  EXPECT_TRUE(dismisses([&] { bar_->OnHotkey(); })) << "the hotkey again";

  Schedule(R"({"helltideLeftTime":3600000,"legionLeftTime":125000,"worldBossStatus":true,"worldBossLeftTime":900000})");
  bar_->OnHotkey();
  EXPECT_TRUE(opensWithFocus(L"worldboss")) << "an event under way";
  EXPECT_TRUE(dismisses([&] { os::SendMessage(page->Handle(), os::WM_KEYDOWN, os::VK_ESCAPE, 0); })) << "Escape";

  Manager().SetWatchOption(data::WatchedEvent::kWorldBoss, 0);
  bar_->OnHotkey();
  EXPECT_TRUE(opensWithFocus(L"legion")) << "a watched event only";
  EXPECT_TRUE(dismisses([&] { os::SendMessage(page->Handle(), os::WM_CLOSE, 0, 0); })) << "closing the page";

  // Without the game shown there is nothing to come up over.
  game.Minimise();
  ASSERT_TRUE(environment_->PumpUntil([&] { return !bar_->IsWindowVisible(); }, 5s));
  bar_->OnHotkey();
  EXPECT_FALSE(environment_->PumpUntil([&] { return page->IsWindowVisible(); }, 300ms));
  Manager().SetWatchOption(data::WatchedEvent::kWorldBoss, 1);  // as the next suite expects the settings
}

}  // namespace
}  // namespace ui
