#include "SMenu.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ResourceProvider.h"
#include "SApplication.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "X11Window.h"
#include "XServerTest.h"

namespace toolkit {

// Built from tests/toolkit/menu by emberwatch_embed_resources.
EmbeddedFiles MenuTestResources();

namespace {

using namespace std::chrono_literals;

// The class of the application's host windows, the menu's among them.
constexpr char kHostClass[] = "EmberwatchMenuTest";
constexpr os::UINT kPing = os::WM_USER + 1;
constexpr std::uintptr_t kWatchdogTimer = 1;
// Ends any loop of a test that lost its way, so it fails instead of hanging.
constexpr unsigned int kWatchdogMs = 30000;

// menu/menu_tray.xml: 125 x 125; a 4-pixel green frame skin over the
// background colour; inside the 16-pixel margin item 1 (y 16-46), a blue
// separator (46-49), item 2 (49-79) and disabled item 3 (79-109). Items are
// red when hovered, grey when disabled. kPlainX lies right of every text.
constexpr os::SIZE kMenuSize{125, 125};
constexpr int kPlainX = 104;
constexpr os::POINT kItem1{62, 31};
constexpr os::POINT kItem2{62, 64};
constexpr os::POINT kItem3{62, 94};
constexpr unsigned long kFrameGreen = 0x00FF00;
constexpr unsigned long kBackground = 0x12181F;
constexpr unsigned long kSeparatorBlue = 0x0000FF;
constexpr unsigned long kHoverRed = 0xFF0000;
constexpr unsigned long kDisabledGrey = 0x404040;

// menu/menu_submenu.xml: 125 wide; item 1 (y 16-46), the submenu's item
// (46-76), item 2 (76-106), radio item 3 (106-136), check item 4 (136-166).
// The submenu, as wide,
// holds radio items 11 (16-46), 12 (46-76) and 13 (76-106).
constexpr os::POINT kOpener{62, 61};
constexpr os::POINT kItemBelowOpener{62, 91};
constexpr os::POINT kSubmenuItem13{62, 91};
constexpr int kOpenerTop = 46;

std::string At(os::POINT point) { return std::to_string(point.x) + " " + std::to_string(point.y); }
os::POINT Offset(os::POINT origin, os::POINT point) { return {origin.x + point.x, origin.y + point.y}; }

// Input through the X server, as a person would give it.
void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What a person at the screen sees, through a connection of its own. Made on
// the test's thread, then used by one other thread at a time.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The menu window once it shows; 0 when none shows.
  Window WaitForMenu() {
    Window menu = 0;
    testing_support::WaitFor([&] {
      menu = FindMenu();
      return menu != 0;
    });
    return menu;
  }

  // In root coordinates; empty when the window is gone.
  os::RECT Geometry(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
      return {};
    }
    return {attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
  }

  bool WaitForPixel(Window window, os::POINT point, unsigned long color) {
    return testing_support::WaitFor([&] { return Pixel(window, point) == color; });
  }

  // The menu window if one shows, else 0.
  Window FindMenu() {
    const std::vector<Window> menus = FindMenus();
    return menus.empty() ? 0 : menus.front();
  }

  // A menu window other than `menu` (a submenu) if one shows, else 0.
  Window FindOtherMenu(Window menu) {
    for (const Window shown : FindMenus()) {
      if (shown != menu) {
        return shown;
      }
    }
    return 0;
  }

  std::vector<Window> FindMenus() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> menus;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
      return menus;
    }
    std::copy_if(children, children + count, std::back_inserter(menus),
                 [this](Window child) { return IsShownMenu(child); });
    XFree(children);
    return menus;
  }

 private:
  bool IsShownMenu(Window window) {
    XWindowAttributes attributes{};
    XClassHint hint{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        attributes.override_redirect == False || XGetClassHint(display_, window, &hint) == 0) {
      return false;
    }
    const bool isMenu = std::string(hint.res_class) == kHostClass;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return isMenu;
  }

  std::optional<unsigned long> Pixel(Window window, os::POINT point) {
    XImage* image = XGetImage(display_, window, point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return std::nullopt;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  Display* display_;
};

struct Received {
  os::UINT message;
  os::WPARAM wParam;
  os::LPARAM lParam;
};

// One X server with openbox for the suite; per test an application over the
// menu fixtures, an owner window that records what it gets, and the pointer
// resting in the screen's corner, away from every item.
class SMenuTest : public testing_support::XServerTest<testing_support::kOpenboxDesktop> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    app_ = SApplication::Create(kHostClass);
    ASSERT_NE(app_, nullptr);
    auto resources = std::make_unique<ResourceProvider>();
    ASSERT_TRUE(resources->Init(MenuTestResources()));
    app_->AddResourceProvider(std::move(resources), "uidef:xml_init");
    owner_ = os::CreateMessageWindow([this](os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
      if (message == os::WM_TIMER && wParam == kWatchdogTimer) {
        ADD_FAILURE() << "the watchdog ended a loop";
        os::PostQuitMessage(1);
      } else {
        received_.push_back({message, wParam, lParam});
      }
      return os::LRESULT{0};
    });
    os::SetTimer(owner_, kWatchdogTimer, kWatchdogMs);
    Xdotool("mousemove 0 0");
  }

  void TearDown() override {
    os::DestroyWindow(owner_);
    app_.reset();
    XServerTest::TearDown();
  }

  // Tracks the menu at `point` while `user` acts from a thread of its own,
  // with its own view of the screen; returns the chosen id once the menu's
  // window is gone.
  int TrackWhile(os::POINT point, const std::function<void(Screen&)>& user) {
    Screen screen;
    std::thread person([&] { user(screen); });
    const int chosen = menu_.TrackPopupMenu(0, point.x, point.y, owner_, 100);
    person.join();
    EXPECT_TRUE(testing_support::WaitFor([&] { return screen.FindMenu() == 0; })) << "the menu still shows";
    return chosen;
  }

  // Runs the loop until everything posted to the owner so far has arrived.
  void Settle() {
    os::PostMessage(owner_, kPing, 0, 0);
    app_->Loop().RunUntil([this] { return Count(kPing) > 0; });
  }

  std::size_t Count(os::UINT message) const {
    return std::count_if(received_.begin(), received_.end(), [&](const Received& r) { return r.message == message; });
  }

  // An unmanaged window of ours, shown, calling `react` for every message.
  std::unique_ptr<os::X11Window> ShowWindow(const os::RECT& rect, os::WindowProc react) {
    auto window = os::X11Window::Create(app_->Display(), rect, {.popup = true, .unmanaged = true}, "other",
                                        std::move(react), "EmberwatchOther");
    EXPECT_NE(window, nullptr);
    os::ShowWindow(window->Handle(), os::SW_SHOW);
    EXPECT_TRUE(app_->Loop().RunUntil([&] { return os::IsWindowVisible(window->Handle()); }));
    return window;
  }

  std::unique_ptr<SApplication> app_;
  os::HWND owner_ = 0;
  std::vector<Received> received_;
  SMenu menu_;
};

TEST_F(SMenuTest, RefusesBrokenMenusAndForgetsTheOneBefore) {
  struct Case {
    const char* reference;
    bool isLoaded;
  };
  const Case cases[] = {
      {"SMENU:menu_tray", true},          {"SMENU:missing", false},         {"SMENU:not_xml", false},
      {"SMENU:wrong_root", false},        {"SMENU:no_items", false},        {"SMENU:item_without_id", false},
      {"SMENU:item_id_zero", false},      {"SMENU:item_id_too_large", false},
      {"SMENU:menu_submenu", true},       {"SMENU:empty_submenu", false},
  };
  for (const Case& entry : cases) {
    ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
    EXPECT_EQ(menu_.LoadMenu(entry.reference), entry.isLoaded) << entry.reference;
  }
  // Without a menu tracking ends at once, with nothing chosen or posted.
  ASSERT_FALSE(menu_.LoadMenu("SMENU:no_items"));
  EXPECT_EQ(menu_.TrackPopupMenu(0, 10, 10, owner_, 100), 0);
  Settle();
  EXPECT_EQ(Count(os::WM_COMMAND), 0u);
}

TEST_F(SMenuTest, ShowsAtThePointAndSendsTheClickedItem) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
  const os::POINT origin{200, 150};
  const auto onScreen = [origin](os::POINT point) { return os::POINT{origin.x + point.x, origin.y + point.y}; };
  const int chosen = TrackWhile(origin, [&](Screen& screen) {
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(screen.Geometry(shown), (os::RECT{origin.x, origin.y, origin.x + kMenuSize.cx, origin.y + kMenuSize.cy}));
    struct Look {
      const char* what;
      os::POINT point;
      unsigned long color;
    };
    const Look looks[] = {
        {"frame skin", {1, 1}, kFrameGreen},           {"background below the skin", {8, 8}, kBackground},
        {"separator", {kItem1.x, 47}, kSeparatorBlue}, {"item 1", {kPlainX, kItem1.y}, kBackground},
        {"disabled item 3", {kPlainX, kItem3.y}, kDisabledGrey},
    };
    for (const Look& look : looks) {
      EXPECT_TRUE(screen.WaitForPixel(shown, look.point, look.color)) << look.what;
    }
    Xdotool("mousemove " + At(onScreen(kItem1)));
    EXPECT_TRUE(screen.WaitForPixel(shown, {kPlainX, kItem1.y}, kHoverRed));
    Xdotool("mousemove " + At(onScreen(kItem3)) + " click 1");  // disabled: nothing happens
    Xdotool("mousemove " + At(onScreen(kItem2)) + " click 1");
  });
  EXPECT_EQ(chosen, 2);
  Settle();
  ASSERT_EQ(Count(os::WM_COMMAND), 1u);
  const auto command = std::find_if(received_.begin(), received_.end(),
                                    [](const Received& r) { return r.message == os::WM_COMMAND; });
  EXPECT_EQ(command->wParam, 2u);
  EXPECT_EQ(command->lParam, 0);
}

// At 200 % the menu is twice as large on the screen, and a click chooses
// the item the screen shows there.
TEST_F(SMenuTest, AtTwiceTheScaleItIsTwiceAsLargeAndSendsTheItemClickedOnTheScreen) {
  app_->SetUserScale(200);
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
  const os::POINT origin{200, 150};
  const auto onScreen = [origin](os::POINT point) { return os::POINT{origin.x + 2 * point.x, origin.y + 2 * point.y}; };
  const int chosen = TrackWhile(origin, [&](Screen& screen) {
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(screen.Geometry(shown),
              (os::RECT{origin.x, origin.y, origin.x + 2 * kMenuSize.cx, origin.y + 2 * kMenuSize.cy}));
    EXPECT_TRUE(screen.WaitForPixel(shown, {2 * kPlainX, 2 * kItem3.y}, kDisabledGrey));
    Xdotool("mousemove " + At(onScreen(kItem2)) + " click 1");
  });
  EXPECT_EQ(chosen, 2);
}

TEST_F(SMenuTest, AClickOutsideClosesItAndReachesNoOtherWindow) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
  std::vector<os::UINT> otherGot;
  const auto other = ShowWindow({600, 400, 700, 500}, [&](os::HWND, os::UINT message, os::WPARAM, os::LPARAM) {
    otherGot.push_back(message);
    return os::LRESULT{0};
  });
  const int chosen = TrackWhile({200, 150}, [](Screen& screen) {
    ASSERT_NE(screen.WaitForMenu(), 0u);
    Xdotool("mousemove 650 450 click 1");
  });
  EXPECT_EQ(chosen, 0);
  // A round trip brings in whatever the server sent the other window.
  other->WindowRect();
  Settle();
  EXPECT_EQ(Count(os::WM_COMMAND), 0u);
  for (const os::UINT message : {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP}) {
    EXPECT_EQ(std::count(otherGot.begin(), otherGot.end(), message), 0) << message;
  }
}

TEST_F(SMenuTest, OpensOnAButtonPressAndOutlivesItsRelease) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
  // As the tray icon does: the menu tracks inside the press's handling.
  constexpr os::RECT kTray{300, 300, 340, 340};
  constexpr os::POINT kPress{320, 320};
  std::optional<int> chosen;
  const auto tray = ShowWindow(kTray, [&](os::HWND, os::UINT message, os::WPARAM, os::LPARAM lParam) {
    if (message == os::WM_RBUTTONDOWN) {
      chosen = menu_.TrackPopupMenu(0, kTray.left + os::GET_X_LPARAM(lParam), kTray.top + os::GET_Y_LPARAM(lParam),
                                    owner_, 100);
    }
    return os::LRESULT{0};
  });
  Screen screen;
  std::thread person([&] {
    Xdotool("mousemove " + At(kPress) + " mousedown 3");
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(screen.Geometry(shown).left, kPress.x);
    // Released outside the menu, over the tray: the menu stays.
    Xdotool("mousemove 310 310 mouseup 3");
    Xdotool("mousemove " + At({kPress.x + kItem1.x, kPress.y + kItem1.y}));
    EXPECT_TRUE(screen.WaitForPixel(shown, {kPlainX, kItem1.y}, kHoverRed));
    Xdotool("click 1");
  });
  app_->Loop().RunUntil([&] { return chosen.has_value(); });
  person.join();
  EXPECT_EQ(chosen, 1);
}

TEST_F(SMenuTest, StaysInsideTheWorkAreaAndClosesOnEscape) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_tray"));
  struct Case {
    const char* where;
    os::POINT point;
    os::POINT placed;
  };
  const Case cases[] = {
      {"inside", {500, 300}, {500, 300}},
      {"bottom-right corner", {1275, 795}, {1280 - kMenuSize.cx, 800 - kMenuSize.cy}},
      {"right edge", {1200, 100}, {1280 - kMenuSize.cx, 100}},
      {"bottom edge", {100, 790}, {100, 800 - kMenuSize.cy}},
      {"off the top left", {-40, -30}, {0, 0}},
  };
  for (const Case& entry : cases) {
    const int chosen = TrackWhile(entry.point, [&](Screen& screen) {
      const Window shown = screen.WaitForMenu();
      ASSERT_NE(shown, 0u) << entry.where;
      const os::RECT rect = screen.Geometry(shown);
      EXPECT_EQ((os::POINT{rect.left, rect.top}), entry.placed) << entry.where;
      Xdotool("key Escape");
    });
    EXPECT_EQ(chosen, 0) << entry.where;
  }
  Settle();
  EXPECT_EQ(Count(os::WM_COMMAND), 0u);
}

TEST_F(SMenuTest, RadioItemsAreChosenWithinTheirRange) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  struct Case {
    int first;
    int last;
    int checked;
    bool isChecked;
  };
  const Case cases[] = {
      {11, 13, 12, true},   // in the submenu
      {3, 3, 3, true},      // in the menu itself
      {11, 13, 3, false},   // outside the range
      {1, 13, 2, false},    // no radio item
      {11, 14, 14, false},  // no such item
      {1, 13, 4, false},    // a check item
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(menu_.CheckMenuRadioItem(entry.first, entry.last, entry.checked), entry.isChecked) << entry.checked;
  }
  ASSERT_FALSE(menu_.LoadMenu("SMENU:no_items"));
  EXPECT_FALSE(menu_.CheckMenuRadioItem(11, 13, 12)) << "a failed load forgets the radio items";
}

TEST_F(SMenuTest, AnItemsTextIsSetInTheMenuOrItsSubmenus) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  for (const auto& [id, isFound] : {std::pair{3, true}, std::pair{12, true}, std::pair{99, false}}) {
    EXPECT_EQ(menu_.SetMenuItemText(id, "Ctrl+Shift+E"), isFound) << id;
  }
  ASSERT_FALSE(menu_.LoadMenu("SMENU:no_items"));
  EXPECT_FALSE(menu_.SetMenuItemText(3, "Ctrl+Shift+E")) << "a failed load forgets the items";
}

TEST_F(SMenuTest, OnlyCheckItemsAreTickedAndCleared) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  for (const bool isChecked : {true, false}) {
    EXPECT_TRUE(menu_.CheckMenuItem(4, isChecked));
    EXPECT_FALSE(menu_.CheckMenuItem(3, isChecked)) << "a radio item";
    EXPECT_FALSE(menu_.CheckMenuItem(2, isChecked)) << "a plain item";
    EXPECT_FALSE(menu_.CheckMenuItem(5, isChecked)) << "no such item";
  }
  ASSERT_TRUE(menu_.CheckMenuRadioItem(3, 4, 3));
  EXPECT_TRUE(menu_.CheckMenuItem(4, true)) << "a radio choice leaves check items be";
}

TEST_F(SMenuTest, PointingAtASubmenuOpensItBesideAndItsItemIsSent) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  ASSERT_TRUE(menu_.CheckMenuRadioItem(11, 13, 11));
  const os::POINT origin{200, 150};
  const int chosen = TrackWhile(origin, [&](Screen& screen) {
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    Xdotool("mousemove " + At(Offset(origin, kOpener)));
    Window submenu = 0;
    ASSERT_TRUE(testing_support::WaitFor([&] { return (submenu = screen.FindOtherMenu(shown)) != 0; }));
    const os::RECT placed = screen.Geometry(submenu);
    EXPECT_EQ((os::POINT{placed.left, placed.top}), (os::POINT{origin.x + kMenuSize.cx, origin.y + kOpenerTop}));
    Xdotool("mousemove " + At(Offset({placed.left, placed.top}, kSubmenuItem13)) + " click 1");
  });
  EXPECT_EQ(chosen, 13);
  Settle();
  ASSERT_EQ(Count(os::WM_COMMAND), 1u);
  EXPECT_EQ(std::find_if(received_.begin(), received_.end(),
                         [](const Received& r) { return r.message == os::WM_COMMAND; })
                ->wParam,
            13u);
}

TEST_F(SMenuTest, ASubmenuGivesTheMenuBackOnEscapeAndWhenLeftForAnotherItem) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  const os::POINT origin{200, 150};
  const int chosen = TrackWhile(origin, [&](Screen& screen) {
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    Xdotool("mousemove " + At(Offset(origin, kOpener)));
    ASSERT_TRUE(testing_support::WaitFor([&] { return screen.FindOtherMenu(shown) != 0; }));
    Xdotool("key Escape");
    ASSERT_TRUE(testing_support::WaitFor([&] { return screen.FindOtherMenu(shown) == 0; }));
    EXPECT_EQ(screen.FindMenu(), shown) << "Escape closes the submenu only";
    // A click on its item opens it again; pointing at another item closes it.
    Xdotool("click 1");
    ASSERT_TRUE(testing_support::WaitFor([&] { return screen.FindOtherMenu(shown) != 0; }));
    Xdotool("mousemove " + At(Offset(origin, kItemBelowOpener)));
    ASSERT_TRUE(testing_support::WaitFor([&] { return screen.FindOtherMenu(shown) == 0; }));
    Xdotool("click 1");
  });
  EXPECT_EQ(chosen, 2);
}

TEST_F(SMenuTest, ASubmenuWithoutRoomOnTheRightOpensOnTheLeft) {
  ASSERT_TRUE(menu_.LoadMenu("SMENU:menu_submenu"));
  const os::POINT origin{1280 - kMenuSize.cx, 150};
  const int chosen = TrackWhile(origin, [&](Screen& screen) {
    const Window shown = screen.WaitForMenu();
    ASSERT_NE(shown, 0u);
    Xdotool("mousemove " + At(Offset(origin, kOpener)));
    Window submenu = 0;
    ASSERT_TRUE(testing_support::WaitFor([&] { return (submenu = screen.FindOtherMenu(shown)) != 0; }));
    EXPECT_EQ(screen.Geometry(submenu).right, origin.x);
    // A click outside both closes both.
    Xdotool("mousemove 20 700 click 1");
  });
  EXPECT_EQ(chosen, 0);
}

}  // namespace
}  // namespace toolkit
