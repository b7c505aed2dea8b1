#include <gtest/gtest.h>

#include <algorithm>

#include "BrowserControlHarness.h"
#include "ProgramControlsSuite.h"
#include "SCefBrowser.h"

namespace controls {
namespace {

using testing::BrowserCalls;
using testing::BrowserControlHarness;

class SCefBrowserInputTest : public ProgramControlsSuite {
 protected:
  void SetUp() override {
    ProgramControlsSuite::SetUp();
    harness_ = std::make_unique<BrowserControlHarness>(*environment_);
    harness_->AttachBrowser();
  }
  void TearDown() override { harness_.reset(); }

  // The control shown, with what showing sent to the page forgotten.
  void Show() {
    ASSERT_TRUE(harness_->Show());
    harness_->Calls() = BrowserCalls{};
  }
  BrowserCalls& Calls() { return harness_->Calls(); }

  void Click(os::UINT down, os::UINT up, os::POINT point, os::WPARAM keys = 0) {
    harness_->SendMouse(down, point, keys);
    harness_->SendMouse(up, point, keys);
  }

  std::unique_ptr<BrowserControlHarness> harness_;
};


TEST_F(SCefBrowserInputTest, NothingReachesThePageBeforeTheControlWasFirstShown) {
  harness_->SendMouse(os::WM_MOUSEMOVE, {10, 10});
  Click(os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, {10, 10});
  harness_->SendWheel({10, 10}, os::WHEEL_DELTA);
  harness_->Control().SetFocus();
  harness_->SendToHost(os::WM_KEYDOWN, 'A', 0);
  harness_->SendToHost(os::WM_CHAR, 'a', 0);
  harness_->SendToHost(os::WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(Calls().HasInput());

  ASSERT_TRUE(harness_->Show());
  EXPECT_EQ(Calls().hidden, std::vector<bool>{false});
  // Focused when shown (and again when the window manager focuses the host).
  ASSERT_FALSE(Calls().focus.empty());
  EXPECT_EQ(std::count(Calls().focus.begin(), Calls().focus.end(), false), 0);
  Click(os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, {10, 10});
  EXPECT_EQ(Calls().clicks.size(), 2u);
}

TEST_F(SCefBrowserInputTest, PressesMakeClickSeries) {
  Show();
  auto& desktop = harness_->Desktop();
  struct Press {
    os::UINT down;
    os::UINT up;
    int afterMs;
    os::POINT point;
    int clickCount;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"double", {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 0, {50, 60}, 1}, {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 100, {50, 60}, 2}}},
      {"triple", {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 0, {50, 60}, 1}, {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 100, {51, 61}, 2},
                  {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 100, {52, 62}, 3}}},
      {"right between", {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 0, {50, 60}, 1}, {os::WM_RBUTTONDOWN, os::WM_RBUTTONUP, 50, {50, 60}, 1},
                         {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 50, {50, 60}, 1}}},
      {"too slow", {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 0, {50, 60}, 1}, {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 501, {50, 60}, 1}}},
      {"too far", {{os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 0, {50, 60}, 1}, {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, 100, {53, 60}, 1}}},
      {"middle", {{os::WM_MBUTTONDOWN, os::WM_MBUTTONUP, 0, {50, 60}, 1}, {os::WM_MBUTTONDOWN, os::WM_MBUTTONUP, 100, {50, 60}, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.nowMs += 10'000;
    Calls().clicks.clear();
    for (const Press& press : c.presses) {
      desktop.nowMs += press.afterMs;
      Click(press.down, press.up, press.point);
    }
    ASSERT_EQ(Calls().clicks.size(), c.presses.size() * 2);
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      const auto& down = Calls().clicks[i * 2];
      const auto& up = Calls().clicks[i * 2 + 1];
      EXPECT_FALSE(down.isUp);
      EXPECT_TRUE(up.isUp);
      EXPECT_EQ(down.clickCount, c.presses[i].clickCount) << i;
      EXPECT_EQ(up.clickCount, c.presses[i].clickCount) << i;
      EXPECT_EQ(down.event.x, c.presses[i].point.x);
      EXPECT_EQ(down.event.y, c.presses[i].point.y);
    }
  }
}

TEST_F(SCefBrowserInputTest, AShiftPressAndReleaseSendNothingButRepaint) {
  Show();
  harness_->Host().UpdateNow();
  harness_->SendMouse(os::WM_LBUTTONDOWN, {30, 30}, os::MK_SHIFT | os::MK_LBUTTON);
  harness_->SendMouse(os::WM_MOUSEMOVE, {40, 30}, os::MK_SHIFT | os::MK_LBUTTON);
  EXPECT_TRUE(harness_->Host().Canvas().IsDirty());
  harness_->Host().UpdateNow();
  harness_->SendToHost(os::WM_CANCELMODE, 0, 0);
  harness_->SendMouse(os::WM_LBUTTONUP, {40, 30}, os::MK_SHIFT);
  EXPECT_TRUE(harness_->Host().Canvas().IsDirty());
  EXPECT_TRUE(Calls().clicks.empty());
  EXPECT_TRUE(Calls().moves.empty());
  EXPECT_EQ(Calls().captureLost, 0);

  Click(os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, {30, 30});
  EXPECT_EQ(Calls().clicks.size(), 2u);
}

TEST_F(SCefBrowserInputTest, TheWheelScrollsSidewaysWhileShiftIsHeld) {
  Show();
  harness_->SendWheel({70, 80}, -os::WHEEL_DELTA);
  harness_->Desktop().Press(os::VK_SHIFT);
  harness_->SendWheel({70, 80}, os::WHEEL_DELTA, os::MK_SHIFT);
  ASSERT_EQ(Calls().wheels.size(), 2u);
  EXPECT_EQ(Calls().wheels[0].deltaX, 0);
  EXPECT_EQ(Calls().wheels[0].deltaY, -os::WHEEL_DELTA);
  EXPECT_EQ(Calls().wheels[1].deltaX, os::WHEEL_DELTA);
  EXPECT_EQ(Calls().wheels[1].deltaY, 0);
  EXPECT_EQ(Calls().wheels[1].event.x, 70);
  EXPECT_EQ(Calls().wheels[1].event.y, 80);
  EXPECT_NE(Calls().wheels[1].event.modifiers & browser::EVENTFLAG_SHIFT_DOWN, 0u);
}

TEST_F(SCefBrowserInputTest, MovesCarryTheButtonsAndKeysAndLeavingIsReported) {
  Show();
  auto& desktop = harness_->Desktop();
  desktop.Press(os::VK_MENU);
  desktop.Toggle(os::VK_CAPITAL);
  harness_->SendMouse(os::WM_MOUSEMOVE, {5, 6}, os::MK_LBUTTON | os::MK_CONTROL);
  ASSERT_EQ(Calls().moves.size(), 1u);
  EXPECT_FALSE(Calls().moves[0].isLeave);
  EXPECT_EQ(Calls().moves[0].event.modifiers, browser::EVENTFLAG_LEFT_MOUSE_BUTTON | browser::EVENTFLAG_CONTROL_DOWN |
                                                   browser::EVENTFLAG_ALT_DOWN | browser::EVENTFLAG_CAPS_LOCK_ON);

  // The host window left: the page hears it at the pointer's place.
  const os::RECT hostRect = harness_->Host().GetWindowRect();
  desktop.cursor = {hostRect.left + 700, hostRect.top + 20};
  harness_->SendToHost(os::WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(Calls().moves.size(), 2u);
  EXPECT_TRUE(Calls().moves[1].isLeave);
  EXPECT_EQ(Calls().moves[1].event.x, 700 - BrowserControlHarness::kControlTopLeft.x);
  EXPECT_EQ(Calls().moves[1].event.y, 20 - BrowserControlHarness::kControlTopLeft.y);
}

TEST_F(SCefBrowserInputTest, KeysCarryTheirCodesAndWhereTheyAreOnTheKeyboard) {
  Show();
  auto& desktop = harness_->Desktop();
  struct Case {
    const char* name;
    os::UINT message;
    os::WPARAM key;
    os::LPARAM lParam;
    std::vector<os::WPARAM> down;
    browser::cef_key_event_type_t type;
    bool isSystem;
    std::uint32_t flags;
  };
  const os::LPARAM extended = os::KF_EXTENDED_BIT;
  const Case cases[] = {
      {"main Enter", os::WM_KEYDOWN, os::VK_RETURN, 0x1C0001, {}, browser::KEYEVENT_RAWKEYDOWN, false, 0},
      {"pad Enter", os::WM_KEYDOWN, os::VK_RETURN, 0x1C0001 | extended, {}, browser::KEYEVENT_RAWKEYDOWN, false,
       browser::EVENTFLAG_IS_KEY_PAD},
      {"arrow", os::WM_KEYUP, os::VK_LEFT, 0x4B0001 | extended, {}, browser::KEYEVENT_KEYUP, false, 0},
      {"pad arrow", os::WM_KEYDOWN, os::VK_LEFT, 0x4B0001, {}, browser::KEYEVENT_RAWKEYDOWN, false,
       browser::EVENTFLAG_IS_KEY_PAD},
      {"Delete", os::WM_KEYDOWN, os::VK_DELETE, extended, {}, browser::KEYEVENT_RAWKEYDOWN, false, 0},
      {"pad 5", os::WM_KEYDOWN, os::VK_NUMPAD0 + 5, 0, {}, browser::KEYEVENT_RAWKEYDOWN, false, browser::EVENTFLAG_IS_KEY_PAD},
      {"left Shift", os::WM_KEYDOWN, os::VK_SHIFT, 0, {os::VK_SHIFT, os::VK_LSHIFT}, browser::KEYEVENT_RAWKEYDOWN, false,
       browser::EVENTFLAG_SHIFT_DOWN | browser::EVENTFLAG_IS_LEFT},
      {"right Control", os::WM_KEYDOWN, os::VK_CONTROL, extended, {os::VK_CONTROL, os::VK_RCONTROL},
       browser::KEYEVENT_RAWKEYDOWN, false, browser::EVENTFLAG_CONTROL_DOWN | browser::EVENTFLAG_IS_RIGHT},
      {"right Windows", os::WM_KEYDOWN, os::VK_RWIN, extended, {}, browser::KEYEVENT_RAWKEYDOWN, false,
       browser::EVENTFLAG_IS_RIGHT},
      {"Alt+F", os::WM_SYSKEYDOWN, 'F', 0x210001, {os::VK_MENU, os::VK_LMENU}, browser::KEYEVENT_RAWKEYDOWN, true,
       browser::EVENTFLAG_ALT_DOWN},
      {"Alt up", os::WM_SYSKEYUP, 'F', 0x210001, {os::VK_MENU}, browser::KEYEVENT_KEYUP, true, browser::EVENTFLAG_ALT_DOWN},
      {"system char", os::WM_SYSCHAR, 'x', 0x2D0001, {os::VK_MENU}, browser::KEYEVENT_CHAR, true, browser::EVENTFLAG_ALT_DOWN},
      {"char", os::WM_CHAR, 0x4E2D, 0, {}, browser::KEYEVENT_CHAR, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.ReleaseAll();
    for (const os::WPARAM key : c.down) {
      desktop.Press(key);
    }
    Calls().keys.clear();
    harness_->SendToHost(c.message, c.key, c.lParam);
    ASSERT_EQ(Calls().keys.size(), 1u);
    const browser::CefKeyEvent& event = Calls().keys[0];
    EXPECT_EQ(event.type, c.type);
    EXPECT_EQ(event.windows_key_code, static_cast<int>(c.key));
    EXPECT_EQ(event.native_key_code, static_cast<int>(c.lParam));
    EXPECT_EQ(event.is_system_key, c.isSystem);
    EXPECT_EQ(event.modifiers, c.flags);
    if (c.type == browser::KEYEVENT_CHAR) {
      EXPECT_EQ(event.character, static_cast<char16_t>(c.key));
    }
  }

  // A character beyond the basic plane reaches the page as its two UTF-16 halves.
  desktop.ReleaseAll();
  Calls().keys.clear();
  harness_->SendToHost(os::WM_CHAR, 0x1F600, 0);
  ASSERT_EQ(Calls().keys.size(), 2u);
  EXPECT_EQ(Calls().keys[0].character, u'\xD83D');
  EXPECT_EQ(Calls().keys[1].character, u'\xDE00');
}

TEST_F(SCefBrowserInputTest, ClicksOverAnOpenPopupGoWhereTheRuntimePlacedIt) {
  Show();
  SCefBrowser& control = harness_->Control();
  struct Case {
    browser::CefRect popup;
    os::POINT click;
    os::POINT page;
  };
  const Case cases[] = {
      {{500, 400, 300, 200}, {310, 260}, {510, 410}},
      {{-10, 50, 300, 200}, {5, 60}, {-5, 60}},
      {{500, 400, 300, 200}, {10, 10}, {10, 10}},  // beside the pop-up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click.x);
    control.OnPopupSize(nullptr, c.popup);
    Calls().clicks.clear();
    harness_->Desktop().nowMs += 10'000;
    Click(os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, c.click);
    ASSERT_EQ(Calls().clicks.size(), 2u);
    EXPECT_EQ(Calls().clicks[0].event.x, c.page.x);
    EXPECT_EQ(Calls().clicks[0].event.y, c.page.y);
  }

  // Pressed on the view, released over the pop-up: the release is dropped.
  control.OnPopupSize(nullptr, {500, 400, 300, 200});
  Calls().clicks.clear();
  harness_->SendMouse(os::WM_LBUTTONDOWN, {10, 10});
  harness_->SendMouse(os::WM_LBUTTONUP, {310, 260});
  EXPECT_EQ(Calls().clicks.size(), 1u);

  control.OnPopupShow(nullptr, false);
  EXPECT_EQ(Calls().invalidates, std::vector<browser::cef_paint_element_type_t>{browser::PET_VIEW});
  Calls().clicks.clear();
  Click(os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, {310, 260});
  ASSERT_EQ(Calls().clicks.size(), 2u);
  EXPECT_EQ(Calls().clicks[0].event.x, 310);
  EXPECT_EQ(Calls().clicks[0].event.y, 260);
}

TEST_F(SCefBrowserInputTest, CompositionsReachThePageWithTheirUnderlines) {
  Show();
  auto& desktop = harness_->Desktop();
  const browser::CefCompositionUnderline thin0{{0, 1}, 0xFF000000, 0, false};
  const browser::CefCompositionUnderline thick12{{1, 2}, 0xFF000000, 0, true};
  const browser::CefCompositionUnderline thin23{{2, 3}, 0xFF000000, 0, false};
  struct Case {
    const char* name;
    os::LPARAM lParam;
    os::ImeComposition composition;
    std::vector<browser::CefCompositionUnderline> underlines;
    browser::CefRange selection;
  };
  const Case cases[] = {
      {"target in the middle", os::GCS_COMPSTR | os::GCS_COMPATTR | os::GCS_CURSORPOS,
       {L"你好吗", {os::ATTR_CONVERTED, os::ATTR_TARGET_CONVERTED, os::ATTR_INPUT}, {}, 1, L""},
       {thin0, thick12, thin23}, {1, 4}},
      {"clauses", os::GCS_COMPSTR | os::GCS_COMPATTR | os::GCS_COMPCLAUSE,
       {L"你好吗", {os::ATTR_CONVERTED, os::ATTR_TARGET_NOTCONVERTED, os::ATTR_INPUT}, {0, 1, 2, 3}, 2, L""},
       {thin0, thick12, thin23}, {0, 3}},
      {"no attributes", os::GCS_COMPSTR | os::GCS_CURSORPOS | os::CS_NOMOVECARET,
       {L"ni", {}, {}, 1, L""}, {{{0, 2}, 0xFF000000, 0, false}}, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.composition = c.composition;
    Calls().compositions.clear();
    EXPECT_EQ(harness_->SendToHost(os::WM_IME_COMPOSITION, 0, c.lParam), 0);
    ASSERT_EQ(Calls().compositions.size(), 1u);
    const auto& composition = Calls().compositions[0];
    EXPECT_EQ(composition.underlines.size(), c.underlines.size());
    for (std::size_t i = 0; i < std::min(composition.underlines.size(), c.underlines.size()); ++i) {
      EXPECT_EQ(composition.underlines[i].range, c.underlines[i].range) << i;
      EXPECT_EQ(composition.underlines[i].thick, c.underlines[i].thick) << i;
      EXPECT_EQ(composition.underlines[i].color, c.underlines[i].color) << i;
      EXPECT_EQ(composition.underlines[i].background_color, c.underlines[i].background_color) << i;
    }
    EXPECT_EQ(composition.replacement, browser::kInvalidRange);
    EXPECT_EQ(composition.selection, c.selection);
  }
  EXPECT_EQ(Calls().compositions.back().text, u"ni");

  // A committed text, then nothing left composing.
  desktop.composition = {L"", {}, {}, 0, L"你好"};
  harness_->SendToHost(os::WM_IME_COMPOSITION, 0, os::GCS_RESULTSTR);
  ASSERT_EQ(Calls().commits.size(), 1u);
  EXPECT_EQ(Calls().commits[0].text, u"你好");
  EXPECT_EQ(Calls().commits[0].replacement, browser::kInvalidRange);
  EXPECT_EQ(Calls().commits[0].relativeCursor, 0);
  EXPECT_EQ(Calls().cancels, 1);

  harness_->SendToHost(os::WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_EQ(Calls().cancels, 2);
}

TEST_F(SCefBrowserInputTest, TheCandidateWindowFollowsTheCompositionWhileTheHostHasTheFocus) {
  Show();
  auto& desktop = harness_->Desktop();
  const browser::RectList bounds = {{10, 20, 8, 16}, {18, 20, 8, 16}};
  harness_->Control().OnImeCompositionRangeChanged(nullptr, {0, 2}, bounds);
  const os::POINT origin = BrowserControlHarness::kControlTopLeft;
  ASSERT_EQ(desktop.candidateWindows.size(), 1u);
  EXPECT_EQ(desktop.candidateWindows[0], (os::RECT{origin.x + 10, origin.y + 20, origin.x + 18, origin.y + 36}));

  // The caret after the first character of a composition.
  desktop.composition = {L"ab", {}, {}, 2, L""};
  harness_->SendToHost(os::WM_IME_COMPOSITION, 0, os::GCS_COMPSTR | os::GCS_CURSORPOS);
  EXPECT_EQ(desktop.candidateWindows.back(), (os::RECT{origin.x + 18, origin.y + 20, origin.x + 26, origin.y + 36}));

  desktop.hasFocus = false;
  desktop.candidateWindows.clear();
  harness_->Control().OnImeCompositionRangeChanged(nullptr, {0, 2}, bounds);
  EXPECT_TRUE(desktop.candidateWindows.empty());
}

TEST_F(SCefBrowserInputTest, FocusAndCaptureChangesReachThePage) {
  Show();
  harness_->Control().KillFocus();
  harness_->Control().SetFocus();
  harness_->SendToHost(os::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(Calls().focus, (std::vector<bool>{false, true, false}));

  harness_->SendMouse(os::WM_LBUTTONDOWN, {10, 10});
  harness_->SendToHost(os::WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Calls().captureLost, 1);
}

TEST_F(SCefBrowserInputTest, MovingOffTheControlWithinTheHostTellsThePageThePointerLeft) {
  Show();
  harness_->SendMouse(os::WM_MOUSEMOVE, {10, 10});
  harness_->SendToHost(os::WM_MOUSEMOVE, 0, os::MAKELPARAM(5, 5));  // onto the host's own background
  ASSERT_EQ(Calls().moves.size(), 2u);
  EXPECT_FALSE(Calls().moves[0].isLeave);
  EXPECT_TRUE(Calls().moves[1].isLeave);
}

}  // namespace
}  // namespace controls
