/*
 * Drives real windows on a private X server and checks the Win32-style messages their procedure
 * gets. A test causes something from outside, with xdotool, a probe connection or another thread,
 * then pumps the loop until the awaited message or state shows up. The window procedure appends
 * each message to one shared list, and the assertions read that list by kind and order. Requests,
 * server and window manager run asynchronously, so a state is waited for before anything that
 * depends on it is checked. A second fixture adds a running XIM server and a Chinese locale, and
 * tests composing, committing and the loss and return of that server.
 */
#include "X11Window.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "InputMethod.h"
#include "SharedSegments.h"
#include "TempDir.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "X11Display.h"
#include "X11DisplayTest.h"

namespace os {
namespace {

using namespace std::chrono_literals;

// Messages from WM_USER up are private to a program, so this one cannot be confused with a message
// made from an X event.
constexpr UINT kPing = WM_USER + 1;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// One private X server with openbox for the suite; per test a loop, its
// display and a window that records the messages it gets.
class X11WindowTest : public testing_support::X11DisplayTest<testing_support::kOpenboxDesktop> {
 protected:
  // The window goes first because it was created on the display. Its last messages also still need
  // received_ and react_, which as later members would be destroyed before window_.
  void TearDown() override {
    window_.reset();
    X11DisplayTest::TearDown();
  }

  // Replaces window_ but leaves received_ as it is, so messages of an earlier window in the same
  // test stay in the list.
  X11Window& MakeWindow(const RECT& rect, const WindowStyle& style, const std::string& className = "SOUIHOST") {
    window_ = X11Window::Create(*display_, rect, style, "Emberwatch test", [this](HWND, UINT message, WPARAM wParam,
                                                                                 LPARAM lParam) -> LRESULT {
      // Recorded before react_ runs, because react_ may destroy the window: the nested WM_DESTROY
      // then lands behind the WM_CLOSE that caused it.
      received_.push_back({message, wParam, lParam});
      if (react_) {
        react_(message, wParam);
      }
      return 0;
    }, className);
    EXPECT_NE(window_, nullptr);
    return *window_;
  }

  // ShowWindow only asks for the window to be mapped. Waiting for it to become visible lets the
  // caller send input at once.
  X11Window& MakeShownWindow(const RECT& rect, const WindowStyle& style) {
    X11Window& window = MakeWindow(rect, style);
    ShowWindow(window.Handle(), SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window.Handle()); }));
    return window;
  }

  bool HasReceived(UINT message) const { return Count(message) > 0; }
  std::size_t Count(UINT message) const {
    return std::count_if(received_.begin(), received_.end(), [&](const Received& r) { return r.message == message; });
  }
  // Keeps the order of arrival, so one call with several kinds shows how they followed each other.
  // The result may be empty, which is why callers wait for a message before they take front() or
  // back().
  std::vector<Received> Only(const std::vector<UINT>& messages) const {
    std::vector<Received> kept;
    std::copy_if(received_.begin(), received_.end(), std::back_inserter(kept), [&](const Received& r) {
      return std::find(messages.begin(), messages.end(), r.message) != messages.end();
    });
    return kept;
  }

  // ASSERT_EQ needs a function that returns void, and its failure leaves only this function, not
  // the calling test. The call blocks until the command ends; what it caused is handled in the
  // next PumpUntil.
  static void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  // The handle's number is the X window id, which xdotool accepts in decimal.
  std::string Id() const { return std::to_string(window_->Handle()); }

  std::unique_ptr<X11Window> window_;
  std::vector<Received> received_;
  std::function<void(UINT, WPARAM)> react_;  // what the window procedure does besides recording
};

TEST_F(X11WindowTest, ShowMoveAndHideFollowTheServer) {
  X11Window& window = MakeWindow({10, 10, 110, 60}, {.popup = true});
  EXPECT_TRUE(display_->HasArgbVisual());
  EXPECT_FALSE(IsWindowVisible(window.Handle()));

  // As on Windows, the result is the earlier visibility, not success: false here, and true for the
  // SW_HIDE further down.
  EXPECT_FALSE(ShowWindow(window.Handle(), SW_SHOW));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(window.Handle()); }));
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_PAINT); }));
  EXPECT_EQ(Only({WM_SHOWWINDOW}).front().wParam, 1u);

  // Large enough for its pictures to go through a shared segment.
  window.Move({200, 150, 540, 350});
  ASSERT_TRUE(PumpUntil([&] { return window.WindowRect() == RECT{200, 150, 540, 350}; }));
  // The rectangle is 540 - 200 = 340 wide and 350 - 150 = 200 high; WM_SIZE carries these, while
  // WM_MOVE carries the new corner.
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_MOVE) && HasReceived(WM_SIZE); }));
  const Received moved = Only({WM_MOVE}).back();
  EXPECT_EQ(GET_X_LPARAM(moved.lParam), 200);
  EXPECT_EQ(GET_Y_LPARAM(moved.lParam), 150);
  const Received sized = Only({WM_SIZE}).back();
  EXPECT_EQ(GET_X_LPARAM(sized.lParam), 340);
  EXPECT_EQ(GET_Y_LPARAM(sized.lParam), 200);
  EXPECT_EQ(window.ClientRect(), (RECT{0, 0, 340, 200}));
  // WM_MOVING belongs to a move the user is dragging, so a move by the program must not cause it.
  EXPECT_FALSE(HasReceived(WM_MOVING));

  // A hidden window holds no shared memory for its pictures.
  const int segments = testing_support::AttachedSharedSegments();
  // 340 x 200 pixels of four bytes are 272,000 bytes, with 340 * 4 = 1360 bytes to a row.
  const std::vector<std::uint32_t> picture(340 * 200, 0xFF204080);
  const auto put = [&] {
    window.PutImage(reinterpret_cast<const unsigned char*>(picture.data()), 340 * 4, RECT{0, 0, 340, 200});
  };
  put();
  // The count is compared with the one taken just before the first put, so segments attached by
  // then do not matter.
  EXPECT_EQ(testing_support::AttachedSharedSegments(), segments + 1);
  EXPECT_TRUE(ShowWindow(window.Handle(), SW_HIDE));
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window.Handle()); }));
  EXPECT_EQ(Only({WM_SHOWWINDOW}).back().wParam, 0u);
  EXPECT_EQ(testing_support::AttachedSharedSegments(), segments);
  put();
  EXPECT_EQ(testing_support::AttachedSharedSegments(), segments) << "nothing is put on a hidden window";
}

TEST_F(X11WindowTest, MinimiseAndRestore) {
  X11Window& window = MakeShownWindow({50, 50, 150, 100}, {});
  ShowWindow(window.Handle(), SW_MINIMIZE);
  // A minimised window counts as not visible here, whereas on Windows it would keep its visible
  // style.
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window.Handle()); }));
  ShowWindow(window.Handle(), SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window.Handle()); }));
}

TEST_F(X11WindowTest, OtherClientsSeeClassTitleAndStyle) {
  X11Window& window = MakeWindow({0, 0, 50, 50}, {.toolWindow = true, .topMost = true, .noActivate = true},
                                 "EmberwatchBar");
  // The window is never shown in this test: class, title and hints have to be readable by other
  // clients without that.
  const auto id = static_cast<Window>(window.Handle());

  XClassHint hint{};
  ASSERT_NE(XGetClassHint(probe_, id, &hint), 0);
  EXPECT_STREQ(hint.res_name, "EmberwatchBar");
  EXPECT_STREQ(hint.res_class, "EmberwatchBar");
  XFree(hint.res_name);
  XFree(hint.res_class);

  window.SetTitle("Über bar");
  // Our requests may reach the server after the probe's; _NET_WM_NAME is set first.
  EXPECT_TRUE(testing_support::WaitFor([&] {
    char* name = nullptr;
    // XFetchName reads the older WM_NAME property. The literal is split because "b" and "e" are
    // hex digits and would otherwise be taken into the \xDC escape.
    const bool isSet = XFetchName(probe_, id, &name) != 0 && std::string(name) == "\xDC" "ber bar";  // Latin-1
    XFree(name);
    return isSet;
  }));

  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length of 64 counts units of four bytes, so up to 256 bytes are read, while the returned
  // count is in items of the property's own format.
  ASSERT_EQ(XGetWindowProperty(probe_, id, XInternAtom(probe_, "_NET_WM_NAME", False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data),
            Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Über bar");
  XFree(data);

  XWMHints* hints = XGetWMHints(probe_, id);
  ASSERT_NE(hints, nullptr);
  // An input hint of False, the result of noActivate, tells the window manager not to give this
  // window the keyboard focus.
  EXPECT_EQ(hints->input, False);
  XFree(hints);
}

// Steam Deck's game mode: gamescope composites over a game only the
// window marked as its external overlay. Gamescope's own properties on the
// root tell that it is the server.
TEST_F(X11WindowTest, AnOverlayIsGamescopesExternalOverlayUnderGamescopeAlone) {
  const Window root = DefaultRootWindow(probe_);
  const Atom focusedApp = XInternAtom(probe_, "GAMESCOPE_FOCUSED_APP", False);
  const Atom overlay = XInternAtom(probe_, "GAMESCOPE_EXTERNAL_OVERLAY", False);
  // Gives the property's value, or nothing when it is absent or has another type or size. Xlib
  // hands out 32-bit items as an array of long, even where long has 64 bits, hence the cast.
  const auto overlayMark = [&](HWND hwnd) -> std::optional<long> {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(probe_, static_cast<Window>(hwnd), overlay, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                       &remaining, &data);
    const std::optional<long> mark =
        type == XA_CARDINAL && format == 32 && count == 1 ? std::optional(*reinterpret_cast<long*>(data)) : std::nullopt;
    XFree(data);
    return mark;
  };
  struct Case {
    bool isGamescope;
    bool isOverlay;
    std::optional<long> mark;
  };
  for (const Case& c : {Case{false, true, std::nullopt}, Case{true, false, std::nullopt}, Case{true, true, 1L}}) {
    SCOPED_TRACE(std::to_string(c.isGamescope) + std::to_string(c.isOverlay));
    // The display is opened anew in each case, and the window on it has to go before it does.
    window_.reset();
    display_.reset();
    if (c.isGamescope) {
      // The value 0 is enough: the display is expected to recognise gamescope by the property
      // being there, not by what it holds.
      const long appId = 0;
      XChangeProperty(probe_, root, focusedApp, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&appId), 1);
    } else {
      XDeleteProperty(probe_, root, focusedApp);
    }
    // Makes sure the server has the changed property before the new display connects and looks for
    // it.
    XSync(probe_, False);
    display_ = X11Display::Open(loop_);
    ASSERT_NE(display_, nullptr);
    EXPECT_EQ(display_->IsUnderGamescope(), c.isGamescope);
    X11Window& window = MakeWindow({0, 0, 50, 50}, {.unmanaged = true, .overlay = c.isOverlay});
    // A case that expects no mark is satisfied at the first look, so a mark still waiting in our
    // output buffer would go unnoticed.
    display_->Flush();
    XSync(probe_, False);
    EXPECT_TRUE(testing_support::WaitFor([&] { return overlayMark(window.Handle()) == c.mark; }));
  }
  // The server is shared by the suite, and a property left on its root would make later tests'
  // displays believe they run under gamescope.
  XDeleteProperty(probe_, root, focusedApp);
  XSync(probe_, False);
}

TEST_F(X11WindowTest, ClicksAndWheelReachTheWindowAtClientCoordinates) {
  MakeShownWindow({300, 200, 400, 280}, {.popup = true});
  // The client coordinates below hold only once the window stands where it was asked to be.
  ASSERT_TRUE(PumpUntil([&] { return window_->WindowRect().left == 300; }));

  // X reports the wheel as buttons: 4 is one notch up, 5 one notch down. Two clicks with press and
  // release plus two notches make the six messages awaited.
  Run("xdotool mousemove 330 240 click 1 click 3 click 4 click 5");
  const std::vector<UINT> buttons{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL};
  ASSERT_TRUE(PumpUntil([&] { return Only(buttons).size() == 6; }));

  const std::vector<Received> got = Only(buttons);
  // The button state in wParam is the one after the event: a press includes its own button, a
  // release no longer does. The point is 330 - 300 = 30 and 240 - 200 = 40.
  const std::vector<std::pair<UINT, WPARAM>> expected{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0},
                                                      {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(got[i].message, expected[i].first) << i;
    EXPECT_EQ(got[i].wParam, expected[i].second) << i;
    EXPECT_EQ(GET_X_LPARAM(got[i].lParam), 30) << i;
    EXPECT_EQ(GET_Y_LPARAM(got[i].lParam), 40) << i;
  }
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[4].wParam), WHEEL_DELTA);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[5].wParam), -WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(got[4].lParam), 330);  // root coordinates, as on Windows
  EXPECT_TRUE(HasReceived(WM_MOUSEMOVE));

  Run("xdotool mousemove 10 10");
  EXPECT_TRUE(PumpUntil([&] { return HasReceived(WM_MOUSELEAVE); }));
}

TEST_F(X11WindowTest, CaptureBringsClicksOutsideTheWindowUntilReleased) {
  const HWND hwnd = MakeShownWindow({300, 200, 400, 280}, {.popup = true}).Handle();
  ASSERT_TRUE(PumpUntil([&] { return window_->WindowRect().left == 300; }));
  // The result is the previous holder of the capture, here none.
  EXPECT_EQ(display_->SetCapture(hwnd), 0u);
  EXPECT_EQ(display_->GetCapture(), hwnd);

  // The point lies left of and above the window: 250 - 300 = -50 and 190 - 200 = -10. The
  // coordinates must therefore survive packing into lParam with their sign.
  Run("xdotool mousemove 250 190 click 1");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_LBUTTONUP); }));
  const Received down = Only({WM_LBUTTONDOWN}).front();
  EXPECT_EQ(GET_X_LPARAM(down.lParam), -50);
  EXPECT_EQ(GET_Y_LPARAM(down.lParam), -10);

  EXPECT_TRUE(display_->ReleaseCapture());
  // Counted without pumping in between, so the message has to be delivered during ReleaseCapture
  // itself. The second release finds no capture and reports false.
  EXPECT_EQ(Count(WM_CAPTURECHANGED), 1u);
  EXPECT_FALSE(display_->ReleaseCapture());
}

TEST_F(X11WindowTest, TypedKeysBecomeVirtualKeysAndCharacters) {
  MakeShownWindow({100, 100, 300, 200}, {});
  // Without the focus the keys would go elsewhere, so the test waits for WM_SETFOCUS before
  // typing.
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));

  Run("xdotool key a 7 Return Escape Tab BackSpace Left F5");
  // The release is the last message of a key, so after eight of them the presses and characters
  // are in the list as well.
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_KEYUP) == 8; }));
  std::vector<WPARAM> keys;
  for (const Received& r : Only({WM_KEYDOWN})) {
    keys.push_back(r.wParam);
  }
  EXPECT_EQ(keys, (std::vector<WPARAM>{'A', '7', VK_RETURN, VK_ESCAPE, VK_TAB, VK_BACK, VK_LEFT, VK_F5}));
  std::wstring typed;
  for (const Received& r : Only({WM_CHAR})) {
    typed.push_back(static_cast<wchar_t>(r.wParam));
  }
  // Eight keys give six characters: Left and F5 produce none, while Return, Escape, Tab and
  // BackSpace produce control characters.
  EXPECT_EQ(typed, L"a7\r\x1b\t\b");
  const std::vector<Received> first = Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  EXPECT_EQ(first[0].message, WM_KEYDOWN);
  EXPECT_EQ(first[1].message, WM_CHAR);
  EXPECT_EQ(first[2].message, WM_KEYUP);
}

TEST_F(X11WindowTest, KeyMessagesCarryScanCodesAndTheExtendedFlag) {
  MakeShownWindow({100, 100, 300, 200}, {});
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));

  // Num Lock is off: the keypad's 4 is its left arrow.
  Run("xdotool key Return KP_Enter Left KP_Left");
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_KEYUP) == 4; }));
  const std::vector<Received> downs = Only({WM_KEYDOWN});
  // In lParam the low 16 bits are the repeat count, bits 16 to 23 the scan code and bit 24 the
  // extended flag. So 0x011C0001 is one press of scan code 0x1C, extended, which tells the
  // keypad's Enter from the main one; with the arrows it is the keypad's that lacks the flag.
  const std::vector<std::pair<WPARAM, LPARAM>> expected{
      {VK_RETURN, 0x001C0001}, {VK_RETURN, 0x011C0001}, {VK_LEFT, 0x014B0001}, {VK_LEFT, 0x004B0001}};
  ASSERT_EQ(downs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(downs[i].wParam, expected[i].first) << i;
    EXPECT_EQ(downs[i].lParam, expected[i].second) << i;
  }
  // A release also sets bit 30, the key was down before, and bit 31, it is going up: together
  // 0xC0000000.
  EXPECT_EQ(Only({WM_KEYUP}).front().lParam, LPARAM{0xC01C0001});
  EXPECT_EQ(Only({WM_CHAR}).front().lParam, LPARAM{0x001C0001});  // the key's own lParam

  // xdotool holds the left Ctrl too while it presses the right one.
  Run("xdotool key Control_R");
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_KEYUP) >= 5 && GetKeyState(VK_CONTROL) == 0; }));
  const std::vector<Received> controls = Only({WM_KEYDOWN});
  // The first four presses are those of the keys typed above. Any later one may match, since the
  // left Ctrl's press is among them; 0x011D0001 is scan code 0x1D with the extended flag.
  EXPECT_TRUE(std::any_of(controls.begin() + 4, controls.end(), [](const Received& r) {
    return r.wParam == VK_CONTROL && r.lParam == 0x011D0001;
  }));
}

TEST_F(X11WindowTest, AltMakesSystemKeysAndCharacters) {
  MakeShownWindow({100, 100, 300, 200}, {});
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));
  // The input method is told of its activation, wParam 1, before the window learns that it has the
  // focus.
  EXPECT_EQ(Only({WM_IME_SETCONTEXT, WM_SETFOCUS}).front().message, WM_IME_SETCONTEXT);
  EXPECT_EQ(Only({WM_IME_SETCONTEXT}).front().wParam, 1u);

  Run("xdotool keydown alt key x keyup alt key alt F10");
  // The three system releases are those of X, of the Alt pressed alone and of F10; the Alt that
  // was held for X ends in a plain WM_KEYUP.
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_SYSKEYUP) == 3; }));
  const std::vector<Received> keys = Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
  // Alt released after another key was used with it gives WM_KEYUP, but pressed and released alone
  // it gives WM_SYSKEYUP. F10 is a system key even without Alt, and makes no character.
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_SYSKEYDOWN, VK_MENU},   {WM_SYSKEYDOWN, 'X'},       {WM_SYSCHAR, 'x'},
      {WM_SYSKEYUP, 'X'},         {WM_KEYUP, VK_MENU},        {WM_SYSKEYDOWN, VK_MENU},
      {WM_SYSKEYUP, VK_MENU},     {WM_SYSKEYDOWN, VK_F1 + 9}, {WM_SYSKEYUP, VK_F1 + 9}};
  ASSERT_EQ(keys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(keys[i].message, expected[i].first) << i;
    EXPECT_EQ(keys[i].wParam, expected[i].second) << i;
  }
  // Bit 29 tells whether Alt is held. It is set on X's press and release (1 and 3), and clear on
  // Alt's own release (4) and on F10 (7).
  constexpr LPARAM kAltHeld = LPARAM{1} << 29;
  EXPECT_NE(keys[1].lParam & kAltHeld, 0);
  EXPECT_NE(keys[3].lParam & kAltHeld, 0);
  EXPECT_EQ(keys[4].lParam & kAltHeld, 0);
  EXPECT_EQ(keys[7].lParam & kAltHeld, 0);
}

TEST_F(X11WindowTest, AHeldKeyRepeatsAsPressesWithThePreviousStateSet) {
  MakeShownWindow({100, 100, 300, 200}, {});
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));

  Run("xdotool keydown a");
  // The outcome is kept and asserted only after the key is released, or a failure would leave the
  // key held down on the server the suite shares.
  const bool hasRepeated = PumpUntil([&] { return Count(WM_KEYDOWN) >= 3; });
  Run("xdotool keyup a");
  ASSERT_TRUE(hasRepeated);
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_KEYUP); }));
  const std::vector<Received> keys = Only({WM_KEYDOWN, WM_KEYUP});
  // Bit 30 says that the key was already down: clear on the first press, set on each repeat.
  constexpr LPARAM kPreviousState = LPARAM{1} << 30;
  EXPECT_EQ(keys.front().lParam & kPreviousState, 0);
  // Leaves out the first press and the final release. X can report auto-repeat as pairs of release
  // and press, and no such release may reach the window.
  for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, WM_KEYDOWN) << i;  // no releases in between
    EXPECT_NE(keys[i].lParam & kPreviousState, 0) << i;
  }
  EXPECT_EQ(keys.back().message, WM_KEYUP);
  EXPECT_EQ(Count(WM_CHAR), Count(WM_KEYDOWN));
}

TEST_F(X11WindowTest, KeyStateFollowsShiftAndCapsLock) {
  MakeShownWindow({100, 100, 300, 200}, {});
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));
  EXPECT_TRUE(HasKeyboardFocus(window_->Handle()));
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);

  Run("xdotool keydown shift");
  // A negative state means the key is down, as the top bit is set; bit 0 is the toggle that Caps
  // Lock uses below.
  ASSERT_TRUE(PumpUntil([&] { return GetKeyState(VK_SHIFT) < 0; }));
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_RSHIFT), 0);
  Run("xdotool keyup shift");
  ASSERT_TRUE(PumpUntil([&] { return GetKeyState(VK_SHIFT) == 0; }));

  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  Run("xdotool key Caps_Lock");
  ASSERT_TRUE(PumpUntil([&] { return (GetKeyState(VK_CAPITAL) & 1) != 0; }));
  Run("xdotool key a");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_CHAR); }));
  EXPECT_EQ(Only({WM_CHAR}).back().wParam, WPARAM{'A'});
  // Pressed a second time so that the lock is not left on for the other tests on this server.
  Run("xdotool key Caps_Lock");
  EXPECT_TRUE(PumpUntil([&] { return (GetKeyState(VK_CAPITAL) & 1) == 0; }));

  // This window's procedure records nothing, so the WM_KILLFOCUS found below was sent to the first
  // window.
  std::unique_ptr<X11Window> other = X11Window::Create(*display_, {400, 100, 500, 200}, {}, "Other",
                                                       [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  ShowWindow(other->Handle(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(other->Handle()); }));
  Run("xdotool windowfocus " + std::to_string(other->Handle()));
  EXPECT_TRUE(PumpUntil([&] { return HasKeyboardFocus(other->Handle()); }));
  EXPECT_FALSE(HasKeyboardFocus(window_->Handle()));
  EXPECT_TRUE(HasReceived(WM_KILLFOCUS));
}

TEST_F(X11WindowTest, DeleteRequestBecomesCloseAndTheProcedureMayDestroyItsWindow) {
  const HWND hwnd = MakeShownWindow({0, 0, 80, 80}, {}).Handle();
  const auto id = static_cast<Window>(hwnd);
  // Destroys the window from inside its own procedure, so the code that delivered WM_CLOSE returns
  // to a window that no longer exists.
  react_ = [this](UINT message, WPARAM) {
    if (message == WM_CLOSE) {
      window_.reset();
    }
  };
  // Builds the request a window manager sends when the user closes a window: a WM_PROTOCOLS
  // message with WM_DELETE_WINDOW as its first item.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(probe_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(probe_, "WM_DELETE_WINDOW", False));
  // With no event mask the server passes the event to the client that created the window.
  XSendEvent(probe_, id, False, NoEventMask, &event);
  XFlush(probe_);
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_DESTROY); }));
  EXPECT_EQ(Only({WM_CLOSE, WM_DESTROY}).front().message, WM_CLOSE);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(display_->Find(hwnd), nullptr);
}

TEST_F(X11WindowTest, PostsFromAnotherThreadKeepTheirOrderWhileXEventsFlow) {
  X11Window& window = MakeShownWindow({0, 0, 80, 80}, {.popup = true});
  constexpr WPARAM kPosts = 300;
  // Every ping moves the window, so configure events come in between.
  react_ = [&](UINT message, WPARAM wParam) {
    if (message == kPing) {
      // The right edge stays at 80 while the left one runs from 0 to 49, so the size changes too
      // but the width never falls below 31.
      window.Move({static_cast<int>(wParam % 50), 0, 80, 80});
    }
  };
  // The thread gets a copy of the handle and does not touch the window object, which belongs to
  // the thread that pumps.
  std::thread poster([hwnd = window.Handle()] {
    for (WPARAM i = 0; i < kPosts; ++i) {
      PostMessage(hwnd, kPing, i, 0);
    }
  });
  const bool allArrived = PumpUntil([&] { return Count(kPing) == kPosts && HasReceived(WM_MOVE); });
  // Joined before the assertion: a failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the program.
  poster.join();
  ASSERT_TRUE(allArrived);
  const std::vector<Received> pings = Only({kPing});
  for (WPARAM i = 0; i < kPosts; ++i) {
    ASSERT_EQ(pings[i].wParam, i);
  }
}

// uim's bridge to XIM as the input method, composing pinyin on the spot.
// It serves clients whose locale is one of its methods' languages.
class X11InputMethodTest : public X11WindowTest {
 protected:
  // The environment is prepared before uim-xim is started, so that the process can take it over. A
  // missing locale is only remembered here; SetUp then skips the tests.
  static void SetUpTestSuite() {
    X11WindowTest::SetUpTestSuite();
    hasChineseLocale_ = std::setlocale(LC_ALL, "zh_CN.UTF-8") != nullptr;
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    setenv("XMODIFIERS", "@im=uim", 1);
    // uim keeps its settings under $HOME.
    previousHome_ = std::getenv("HOME") == nullptr ? "" : std::getenv("HOME");
    home_ = new testing_support::TempDir;
    setenv("HOME", home_->Path().c_str(), 1);
    uim_ = new testing_support::ChildProcess({"uim-xim", "--engine=py"}, *home_ / "uim.log");
  }
  // The process is deleted before the directory that holds its settings and log. Locale and
  // environment belong to the whole test program, so they are put back for the suites that follow.
  static void TearDownTestSuite() {
    delete uim_;
    delete home_;
    setenv("HOME", previousHome_.c_str(), 1);
    unsetenv("XMODIFIERS");
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
    X11WindowTest::TearDownTestSuite();
  }

  // Skipping returns before the base SetUp has run, yet gtest still calls TearDown, which then
  // finds no window.
  void SetUp() override {
    if (!hasChineseLocale_ || !uim_->IsStarted()) {
      GTEST_SKIP() << "needs uim-xim, uim-pinyin and the zh_CN.UTF-8 locale";
    }
    // The server is awaited first, so that it is already announced when the base fixture is set
    // up.
    ASSERT_TRUE(testing_support::WaitFor([] { return IsServing(); })) << "uim-xim did not start";
    X11WindowTest::SetUp();
  }

  // Whether the XIM server has announced itself on the root window.
  static bool IsServing() {
    // Uses a connection of its own, since it is called before the base SetUp.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool isServing = false;
    // A missing property also counts as Success but leaves no data, hence the second check.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "XIM_SERVERS", False), 0, 64,
                           False, XA_ATOM, &type, &format, &items, &remaining, &data) == Success && data != nullptr) {
      const auto* servers = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < items; ++i) {
        char* name = XGetAtomName(display, servers[i]);
        isServing = isServing || std::string(name) == "@server=uim";
        XFree(name);
      }
      XFree(data);
    }
    XCloseDisplay(display);
    return isServing;
  }

  // Static because one uim-xim process serves the whole suite; a test that replaces it must leave
  // a valid pointer here for TearDownTestSuite.
  static bool hasChineseLocale_;
  static std::string previousHome_;
  static testing_support::TempDir* home_;
  static testing_support::ChildProcess* uim_;
};

bool X11InputMethodTest::hasChineseLocale_ = false;
std::string X11InputMethodTest::previousHome_;
testing_support::TempDir* X11InputMethodTest::home_ = nullptr;
testing_support::ChildProcess* X11InputMethodTest::uim_ = nullptr;

TEST_F(X11InputMethodTest, PinyinIsComposedOnTheSpotAndCommittedAsTheResult) {
  X11Window& window = MakeShownWindow({100, 100, 300, 200}, {});
  ASSERT_NE(window.InputContext(), nullptr);
  ASSERT_TRUE(window.InputContext()->IsOnTheSpot());
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));
  EXPECT_TRUE(HasKeyboardFocus(window.Handle()));
  EXPECT_TRUE(ImmSetCandidateWindow(window.Handle(), {20, 10, 22, 30}));

  // Shift+Space turns the method on; "ni" composes 你.
  Run("xdotool key shift+space n i");
  ImeComposition composition;
  ASSERT_TRUE(PumpUntil([&] { return ImmGetComposition(window.Handle(), composition) && composition.text == L"你"; }));
  // One character has one attribute, and the clause list holds boundaries: a single clause from 0
  // to 1.
  EXPECT_EQ(composition.attributes, (std::vector<std::uint8_t>{ATTR_TARGET_CONVERTED}));
  EXPECT_EQ(composition.clauses, (std::vector<std::uint32_t>{0, 1}));
  ASSERT_FALSE(Only({WM_IME_COMPOSITION}).empty());
  EXPECT_EQ(Only({WM_IME_COMPOSITION}).back().lParam, GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS);

  Run("xdotool key Return");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_IME_ENDCOMPOSITION); }));
  const std::vector<Received> ime = Only({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION});
  // At least the start, one change of the text, the result and the end. The result must come
  // directly before the end.
  ASSERT_GE(ime.size(), 4u);
  EXPECT_EQ(ime.front().message, WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(ime[ime.size() - 2].message, WM_IME_COMPOSITION);
  EXPECT_EQ(ime[ime.size() - 2].lParam, GCS_RESULTSTR);
  EXPECT_EQ(ime.back().message, WM_IME_ENDCOMPOSITION);
  // The result can still be read after the composition has ended, while the text being composed is
  // empty. The keys that made it, Return included, must not arrive as characters too.
  ASSERT_TRUE(ImmGetComposition(window.Handle(), composition));
  EXPECT_EQ(composition.result, L"你");
  EXPECT_TRUE(composition.text.empty());
  EXPECT_FALSE(HasReceived(WM_CHAR));

  // Switched off again, keys type characters as before.
  Run("xdotool key shift+space b");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_CHAR); }));
  EXPECT_EQ(Only({WM_CHAR}).front().wParam, WPARAM{'b'});
  EXPECT_EQ(Count(WM_IME_STARTCOMPOSITION), 1u);
}

TEST_F(X11InputMethodTest, WindowsTypeWithTheBuiltInMethodWhileTheServerIsAwayAndReturnToIt) {
  X11Window& window = MakeShownWindow({100, 100, 300, 200}, {});
  Run("xdotool windowfocus " + Id());
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_SETFOCUS); }));
  // Leaves a composition open on purpose, so that the server goes away in the middle of it.
  Run("xdotool key shift+space n");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_IME_COMPOSITION); }));

  uim_->Stop();
  // The context may be null for a while during the change, so each look checks the pointer before
  // using it.
  ASSERT_TRUE(PumpUntil([&] { return window.InputContext() != nullptr && !window.InputContext()->IsOnTheSpot(); }));
  EXPECT_TRUE(HasReceived(WM_IME_ENDCOMPOSITION));
  Run("xdotool key b");
  ASSERT_TRUE(PumpUntil([&] { return HasReceived(WM_CHAR); }));
  EXPECT_EQ(Only({WM_CHAR}).back().wParam, WPARAM{'b'});

  // The stopped process object is replaced by a new one, which TearDownTestSuite later deletes.
  delete uim_;
  uim_ = new testing_support::ChildProcess({"uim-xim", "--engine=py"}, *home_ / "uim.log");
  ASSERT_TRUE(PumpUntil([&] { return window.InputContext() != nullptr && window.InputContext()->IsOnTheSpot(); }));
  // The new server knows nothing of the earlier state, so the method is switched on again before
  // typing.
  Run("xdotool key shift+space n i");
  ImeComposition composition;
  EXPECT_TRUE(PumpUntil([&] { return ImmGetComposition(window.Handle(), composition) && composition.text == L"你"; }));
}

}  // namespace
}  // namespace os
