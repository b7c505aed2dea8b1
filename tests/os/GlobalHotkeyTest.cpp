// A key combination taken from the whole desktop: read from the names
// desktops use, pressed while another client has the focus, never seen by
// that client, and refused without harm when another client holds it.
#include "GlobalHotkey.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "WaitFor.h"
#include "X11DisplayTest.h"

namespace os {
namespace {

using namespace std::chrono_literals;

TEST(GlobalHotkeyParseTest, ReadsTheNamesDesktopsUse) {
  struct Case {
    const char* keys;
    std::optional<GlobalHotkey::Combination> combination;
  };
  const Case cases[] = {
      {"Ctrl+Shift+E", GlobalHotkey::Combination{ControlMask | ShiftMask, XK_E}},
      {" control + shift + e ", GlobalHotkey::Combination{ControlMask | ShiftMask, XK_e}},
      {"Alt+F12", GlobalHotkey::Combination{Mod1Mask, XK_F12}},
      {"Super+Space", GlobalHotkey::Combination{Mod4Mask, XK_space}},
      {"home", GlobalHotkey::Combination{0, XK_Home}},
      {"Ctrl+", std::nullopt},
      {"+E", std::nullopt},
      {"Hyper+E", std::nullopt},
      {"Ctrl+NoSuchKey", std::nullopt},
      {"Ctrl++E", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobalHotkey::Parse(c.keys), c.combination) << c.keys;
  }
}

class GlobalHotkeyTest : public testing_support::X11DisplayTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(X11DisplayTest::SetUp());
    // Another client's focused window, as the game's would be.
    game_ = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 0, 0, 400, 300, 0, 0, 0);
    XSelectInput(probe_, game_, KeyPressMask);
    XMapWindow(probe_, game_);
    XSync(probe_, False);
    ASSERT_TRUE(testing_support::WaitFor([&] {
      XWindowAttributes attributes;
      XGetWindowAttributes(probe_, game_, &attributes);
      return attributes.map_state == IsViewable;
    }));
    XSetInputFocus(probe_, game_, RevertToParent, CurrentTime);
    XSync(probe_, False);
  }
  void TearDown() override {
    XDestroyWindow(probe_, game_);
    XSync(probe_, False);
    X11DisplayTest::TearDown();
  }

  static bool Type(const std::string& keys) { return std::system(("xdotool key " + keys).c_str()) == 0; }
  // Whether the game's window got a press of the E key since the last
  // look (the modifiers before it are the game's to see).
  bool GameGotE() {
    XEvent event;
    bool isPressed = false;
    while (XCheckTypedWindowEvent(probe_, game_, KeyPress, &event) != 0) {
      isPressed = isPressed || event.xkey.keycode == XKeysymToKeycode(probe_, XK_E);
    }
    return isPressed;
  }

  Window game_ = 0;
};

TEST_F(GlobalHotkeyTest, APressAnywhereRunsItAndNeverReachesTheFocusedClient) {
  int presses = 0;
  GlobalHotkey hotkey(*display_, "Ctrl+Shift+E", [&] { ++presses; });
  ASSERT_EQ(hotkey.GetState(), GlobalHotkey::State::kGrabbed);
  ASSERT_TRUE(Type("ctrl+shift+e"));
  EXPECT_TRUE(PumpUntil([&] { return presses == 1; }));
  XSync(probe_, False);
  EXPECT_FALSE(GameGotE()) << "the game saw the hotkey";

  // With Caps Lock on, the same.
  ASSERT_TRUE(Type("Caps_Lock ctrl+shift+e Caps_Lock"));
  EXPECT_TRUE(PumpUntil([&] { return presses == 2; }));
  // Other keys stay the game's.
  ASSERT_TRUE(Type("e ctrl+e"));
  EXPECT_TRUE(testing_support::WaitFor([&] { return GameGotE(); }));
  EXPECT_FALSE(PumpUntil([&] { return presses > 2; }, 200ms));
}

TEST_F(GlobalHotkeyTest, AKeyAnotherClientHoldsIsRefusedAndNoneIsNamedIsOff) {
  const KeyCode key = XKeysymToKeycode(probe_, XK_E);
  XGrabKey(probe_, key, ControlMask | ShiftMask, DefaultRootWindow(probe_), False, GrabModeAsync, GrabModeAsync);
  XSync(probe_, False);
  {
    GlobalHotkey hotkey(*display_, "Ctrl+Shift+E", [] {});
    EXPECT_EQ(hotkey.GetState(), GlobalHotkey::State::kTaken);
  }
  XUngrabKey(probe_, key, ControlMask | ShiftMask, DefaultRootWindow(probe_));
  XSync(probe_, False);
  // Once it is free, it is ours.
  EXPECT_EQ(GlobalHotkey(*display_, "Ctrl+Shift+E", [] {}).GetState(), GlobalHotkey::State::kGrabbed);
  EXPECT_EQ(GlobalHotkey(*display_, "", [] {}).GetState(), GlobalHotkey::State::kOff);
  EXPECT_EQ(GlobalHotkey(*display_, "Ctrl+Nothing", [] {}).GetState(), GlobalHotkey::State::kUnknownKey);
}

}  // namespace
}  // namespace os
