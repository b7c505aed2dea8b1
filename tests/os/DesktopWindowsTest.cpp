/*
 * Tests os::DesktopWindows against real X servers, with ForeignWindow playing other programs over
 * connections of its own. The suites run under openbox, under i3 and without a window manager,
 * since lists, frames and focus depend on the manager. The Get and Enum calls ask the server
 * afresh, while the Watch calls keep their answers up to date from the server's notices, and
 * several tests hold the two against each other. Requests pass through the server and often the
 * manager too, so most effects are waited for and not checked at once.
 */
#include "DesktopWindows.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "FullscreenHints.h"
#include "WaitFor.h"
#include "XServerTest.h"

namespace {

using os::POINT;
using os::RECT;
using testing_support::WaitFor;

constexpr char kGameClass[] = "Diablo IV Main Window Class";
constexpr wchar_t kGameClassWide[] = L"Diablo IV Main Window Class";
constexpr char kGameTitleUtf8[] = "Diablo IV \xE2\x80\x94 S\xC3\xA4ison";  // "Diablo IV — Säison"
constexpr wchar_t kGameTitleWide[] = L"Diablo IV \u2014 S\u00E4ison";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// How a foreign window first shows.
enum class Start { kWindowed, kFullscreen };

// A window of another client, made over the test's own connection.
class ForeignWindow {
 public:
  // Class, title and size hints are set before the window is mapped, because a manager reads them
  // when it takes the window over.
  ForeignWindow(const RECT& placement, const char* className, const char* titleUtf8, Start start = Start::kWindowed)
      : display_(XOpenDisplay(nullptr)) {
    const ::Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, placement.left, placement.top, placement.Width(),
                                  placement.Height(), 0, 0, 0);
    // XClassHint has fields without const, though Xlib only reads them here; hence the casts.
    XClassHint hint{const_cast<char*>("diablo iv.exe"), const_cast<char*>(className)};
    XSetClassHint(display_, window_, &hint);
    // The old-style name differs from the UTF-8 title on purpose, so a reader that took the wrong
    // property would return the wrong text.
    XStoreName(display_, window_, "Latin-1 name");
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(titleUtf8), static_cast<int>(std::string(titleUtf8).size()));
    // The position is the program's own, so the window manager keeps it.
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = placement.left;
    hints.y = placement.top;
    hints.width = placement.Width();
    hints.height = placement.Height();
    XSetWMNormalHints(display_, window_, &hints);
    // Asked for before the mapping, so the window is fullscreen from its first showing and never
    // appears windowed.
    if (start == Start::kFullscreen) {
      tools::AskForFullscreen(display_, window_);
    }
    XMapWindow(display_, window_);
    // Waits until the server has handled the requests. It does not wait for the window manager,
    // which is why tests call WaitManaged next.
    XSync(display_, False);
  }
  // Closing the connection also destroys the window made over it, so a test need not call Destroy
  // to clean up.
  ~ForeignWindow() { XCloseDisplay(display_); }
  // A copy would close the same connection a second time.
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  os::HWND Handle() const { return window_; }
  void Iconify() {
    // This is a request to the window manager, so the window may still be mapped when the call
    // returns.
    XIconifyWindow(display_, window_, DefaultScreen(display_));
    XSync(display_, False);
  }
  // Maps the window again, as a program restores its minimised window. The
  // manager unmaps the window last when it minimises, and mapping a window
  // still mapped asks it nothing, so this first waits for that unmap; false
  // when it never came.
  bool Restore() {
    const bool isUnmapped = WaitFor([&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(display_, window_, &attributes) != 0 && attributes.map_state == IsUnmapped;
    });
    XMapWindow(display_, window_);
    XSync(display_, False);
    return isUnmapped;
  }
  void SetOwner(os::HWND owner) {
    // Sets WM_TRANSIENT_FOR, the property by which a dialog names the window it belongs to.
    XSetTransientForHint(display_, window_, static_cast<::Window>(owner));
    XSync(display_, False);
  }
  void Destroy() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  // Says the window is minimised while it stays mapped, as a compositing
  // manager that keeps thumbnails does.
  void MarkHidden() {
    const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    // Xlib takes items of format 32 as an array of long, even where long has 64 bits; an Atom has
    // that size, so its address serves as an array of one. PropModeReplace drops the other states
    // the window had.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hidden), 1);
    XSync(display_, False);
  }
  void SetClass(const char* className) {
    XClassHint hint{const_cast<char*>("diablo iv.exe"), const_cast<char*>(className)};
    XSetClassHint(display_, window_, &hint);
    XSync(display_, False);
  }
  // Asks to move, as a program moves its own window.
  void MoveTo(int x, int y) {
    XMoveWindow(display_, window_, x, y);
    XSync(display_, False);
  }
  // Moves the manager's frame behind the manager's back: the window itself
  // hears nothing of it.
  void MoveFrameBy(int dx, int dy) {
    // The new place is worked out from the frame's present corner, so the move is relative: a
    // frame at 300, 200 moved by 40, 30 ends at 340, 230.
    const RECT frame = OuterFrame();
    XMoveWindow(display_, Frame(), frame.left + dx, frame.top + dy);
    XSync(display_, False);
  }
  // The outermost window holding ours (the manager's frame), border included.
  RECT OuterFrame() const {
    ::Window root = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // The position is relative to the parent, and the frame's parent is the root window, so these
    // are screen coordinates already.
    XGetGeometry(display_, Frame(), &root, &x, &y, &width, &height, &border, &depth);
    // X gives width and height without the border, which lies on both sides; hence twice the
    // border.
    return {x, y, x + static_cast<int>(width + 2 * border), y + static_cast<int>(height + 2 * border)};
  }
  // The outermost window holding ours: the manager's frame, else ours.
  ::Window Frame() const {
    ::Window current = window_;
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // Climbs one parent at a time until the parent is the root. Without a manager the first parent
    // is the root already, so the window itself is returned.
    while (XQueryTree(display_, current, &root, &parent, &children, &count) != 0 && parent != root) {
      XFree(children);
      current = parent;
    }
    // The loop ends with the last list of children still allocated, since it frees a list only
    // when it climbs on.
    XFree(children);
    return current;
  }
  // Reserves `height` pixels at the top of the screen, as a panel does.
  void ReserveTop(long height) {
    // The four values are the space kept at the left, right, top and bottom, so the height belongs
    // in the third place.
    const long strut[4] = {0, 0, height, 0};
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XSync(display_, False);
  }

  // Whether the window manager lists the window in _NET_CLIENT_LIST.
  bool IsInClientList() const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is counted in units of 32 bits, so this reads up to 65536 window ids in one call.
    XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST", False), 0,
                       65536, False, XA_WINDOW, &type, &format, &count, &remaining, &data);
    const auto* windows = reinterpret_cast<const unsigned long*>(data);
    // Without the property no data comes back, and the window then counts as not listed.
    const bool isListed = data != nullptr && std::find(windows, windows + count, window_) != windows + count;
    XFree(data);
    return isListed;
  }

 private:
  ::Display* display_;
  ::Window window_ = None;
};

bool Contains(const std::vector<os::HWND>& windows, os::HWND hwnd) {
  return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
}

bool Inside(const RECT& inner, const RECT& outer) {
  // An empty inner rectangle is refused too, so a RECT that was never filled in cannot pass for
  // one that fits.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.Width() > 0 && inner.Height() > 0;
}

int RunCommand(const std::string& command) { return std::system(command.c_str()); }

class DesktopWindowsTest : public testing_support::XServerTest<testing_support::kOpenboxDesktop> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    // Opened anew for each test, so that what one test's watching has kept does not reach the
    // next.
    desktop_ = os::DesktopWindows::Open();
    ASSERT_NE(desktop_, nullptr);
  }

  // Waits until the window manager has framed and shown `window`.
  bool WaitManaged(const ForeignWindow& window) {
    // Both conditions are needed: the window must be in the list and be visible, and the two need
    // not come true at the same moment.
    return WaitFor([&] {
      return Contains(desktop_->EnumTopLevelWindows(), window.Handle()) && desktop_->IsWindowVisible(window.Handle());
    });
  }

  std::unique_ptr<os::DesktopWindows> desktop_;
};

TEST_F(DesktopWindowsTest, ReadsAForeignWindowThroughTheWindowManager) {
  const RECT placement{100, 120, 500, 420};
  ForeignWindow game(placement, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));

  EXPECT_EQ(desktop_->GetClassName(game.Handle()), kGameClassWide);
  // Instance and class are the two halves of WM_CLASS. They differ in ForeignWindow, so mixing
  // them up would show.
  EXPECT_EQ(desktop_->GetWindowClass(game.Handle()).instance, L"diablo iv.exe");
  EXPECT_EQ(desktop_->GetWindowClass(game.Handle()).className, kGameClassWide);
  // The title comes from _NET_WM_NAME, not from the "Latin-1 name" that the window also carries.
  EXPECT_EQ(desktop_->GetWindowText(game.Handle()), kGameTitleWide);
  EXPECT_TRUE(desktop_->IsWindow(game.Handle()));
  EXPECT_FALSE(desktop_->IsIconic(game.Handle()));

  RECT client;
  ASSERT_TRUE(desktop_->GetClientRect(game.Handle(), client));
  // The client rectangle starts at 0, 0 and has the size the program asked for: 400 by 300,
  // without the frame.
  EXPECT_EQ(client, (RECT{0, 0, placement.Width(), placement.Height()}));

  RECT window;
  // The frame may still be settling after the window is shown, so both readings are repeated until
  // they agree.
  ASSERT_TRUE(WaitFor([&] { return desktop_->GetWindowRect(game.Handle(), window) && window == game.OuterFrame(); }))
      << window.left << "," << window.top << "," << window.right << "," << window.bottom;
  // The manager's frame adds to both sides, so the outer rectangle must be larger than the client
  // area.
  EXPECT_GT(window.Width(), placement.Width());
  EXPECT_GT(window.Height(), placement.Height());

  POINT origin{0, 0};
  ASSERT_TRUE(desktop_->ClientToScreen(game.Handle(), origin));
  EXPECT_TRUE(Inside({origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()}, window));
  EXPECT_GT(origin.y, window.top);  // the title bar lies above the client area
  // The frame's corner is what lands at the position asked for; the client area lies further in.
  EXPECT_EQ(window.left, placement.left);
  EXPECT_EQ(window.top, placement.top);
}

TEST_F(DesktopWindowsTest, FollowsMinimiseAndRestore) {
  ForeignWindow game({50, 50, 350, 250}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));

  game.Iconify();
  // The manager marks the window as minimised and unmaps it in separate steps, so the wait is for
  // both.
  EXPECT_TRUE(WaitFor([&] { return desktop_->IsIconic(game.Handle()) && !desktop_->IsWindowVisible(game.Handle()); }));

  ASSERT_TRUE(game.Restore());
  EXPECT_TRUE(WaitFor([&] { return !desktop_->IsIconic(game.Handle()) && desktop_->IsWindowVisible(game.Handle()); }));
}

TEST_F(DesktopWindowsTest, AnswersAsForNoWindowOnceItIsGone) {
  ForeignWindow game({50, 50, 350, 250}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));
  game.Destroy();

  // Four kinds of handle that name no window: one just destroyed, zero, an id that no test window
  // has, and one beyond the 32 bits of an X id. The last would turn into 0 if it were cut down.
  for (const os::HWND hwnd : {game.Handle(), os::HWND{0}, os::HWND{0x1fffff0}, os::HWND{1} << 32}) {
    RECT rect;
    POINT point;
    EXPECT_FALSE(desktop_->IsWindow(hwnd));
    EXPECT_FALSE(desktop_->IsWindowVisible(hwnd));
    EXPECT_FALSE(desktop_->IsIconic(hwnd));
    EXPECT_EQ(desktop_->GetClassName(hwnd), L"");
    EXPECT_EQ(desktop_->GetWindowClass(hwnd).instance, L"");
    EXPECT_EQ(desktop_->GetWindowText(hwnd), L"");
    EXPECT_FALSE(desktop_->GetWindowRect(hwnd, rect));
    EXPECT_FALSE(desktop_->GetClientRect(hwnd, rect));
    EXPECT_FALSE(desktop_->ClientToScreen(hwnd, point));
    // Asking to activate a missing window must report failure, not the success of having sent a
    // request.
    EXPECT_FALSE(desktop_->SetForegroundWindow(hwnd));
    EXPECT_EQ(desktop_->GetOwner(hwnd), 0u);
  }
  // The window list may lag behind the server, so unlike the direct questions above it gets time
  // to catch up.
  EXPECT_TRUE(WaitFor([&] { return !Contains(desktop_->EnumTopLevelWindows(), game.Handle()); }));
}

TEST_F(DesktopWindowsTest, TellsTheOwnerADialogStaysOnTopOf) {
  ForeignWindow owner({50, 50, 350, 250}, "Owner", "Owner");
  ForeignWindow dialog({80, 80, 180, 180}, "Dialog", "Dialog");
  // A window without WM_TRANSIENT_FOR has no owner, which is told as 0.
  EXPECT_EQ(desktop_->GetOwner(dialog.Handle()), 0u);
  dialog.SetOwner(owner.Handle());
  // No wait is needed: SetOwner synchronises with the server, so the property is there when
  // GetOwner asks.
  EXPECT_EQ(desktop_->GetOwner(dialog.Handle()), owner.Handle());
  EXPECT_EQ(desktop_->GetOwner(owner.Handle()), 0u);
}

TEST_F(DesktopWindowsTest, FindsAWindowByClassAndTitle) {
  ForeignWindow other({0, 0, 200, 100}, "Other Class", "Other");
  ForeignWindow game({50, 50, 350, 250}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(other));
  ASSERT_TRUE(WaitManaged(game));

  // An empty class or title matches anything, so either can be searched for alone.
  EXPECT_EQ(desktop_->FindWindow(kGameClassWide, L""), game.Handle());
  EXPECT_EQ(desktop_->FindWindow(kGameClassWide, kGameTitleWide), game.Handle());
  EXPECT_EQ(desktop_->FindWindow(L"", L"Other"), other.Handle());
  // Class and title must belong to the same window; here each exists, but on different ones.
  EXPECT_EQ(desktop_->FindWindow(kGameClassWide, L"Other"), 0u);
  // The class is compared letter for letter, so a lower-case spelling finds nothing.
  EXPECT_EQ(desktop_->FindWindow(L"diablo iv main window class", L""), 0u);
}

TEST_F(DesktopWindowsTest, FindsAndShowsAWithdrawnWindow) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Never mapped, so no manager has framed it or put it on its list; FindWindow has to reach it
  // all the same.
  const Window hidden = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
  // An array and not a literal, because XClassHint wants text without const.
  char name[] = "SOUIHOST";
  XClassHint hint{name, name};
  XSetClassHint(display, hidden, &hint);
  XStoreName(display, hidden, "Emberwatch");
  XSync(display, False);
  EXPECT_EQ(desktop_->FindWindow(L"SOUIHOST", L"Emberwatch"), hidden);
  EXPECT_TRUE(desktop_->ShowWindowNormal(hidden));
  EXPECT_TRUE(WaitFor([&] { return desktop_->IsWindowVisible(hidden); }));
  XDestroyWindow(display, hidden);
  XCloseDisplay(display);
}

TEST_F(DesktopWindowsTest, BringsAWindowToTheForeground) {
  ForeignWindow first({0, 0, 200, 100}, "First", "First");
  ForeignWindow second({50, 50, 350, 250}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(first));
  ASSERT_TRUE(WaitManaged(second));

  // A true result means the request went out; the manager moves the focus later, so the outcome is
  // waited for.
  ASSERT_TRUE(desktop_->SetForegroundWindow(first.Handle()));
  EXPECT_TRUE(WaitFor([&] { return desktop_->GetForegroundWindow() == first.Handle(); }));
  ASSERT_TRUE(desktop_->SetForegroundWindow(second.Handle()));
  EXPECT_TRUE(WaitFor([&] { return desktop_->GetForegroundWindow() == second.Handle(); }));
  // The enumeration runs from the top of the stack down, so the window just activated must come
  // first.
  EXPECT_TRUE(WaitFor([&] { return desktop_->EnumTopLevelWindows().front() == second.Handle(); }));  // topmost first
}

TEST_F(DesktopWindowsTest, ReadsThePointer) {
  ASSERT_EQ(RunCommand("xdotool mousemove 321 234"), 0);
  POINT point;
  // xdotool works over its own connection, so the pointer's new place is polled for. 321, 234
  // differs in both coordinates, which shows up a mix-up of x and y.
  EXPECT_TRUE(WaitFor([&] { return desktop_->GetCursorPos(point) && point == POINT{321, 234}; }));

  ASSERT_EQ(RunCommand("xdotool mousedown 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return desktop_->IsLeftButtonDown(); }));
  ASSERT_EQ(RunCommand("xdotool mouseup 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return !desktop_->IsLeftButtonDown(); }));
}

// The scan learns of a drag from the server's raw button events, and asks
// for the pointer only while a button is down.
TEST_F(DesktopWindowsTest, WatchesTheLeftButtonFromPressToRelease) {
  // The button goes down before the first WatchLeftButtonDrag call. No event can tell the watch
  // about it, so it has to ask the server for the state it starts from.
  ASSERT_EQ(RunCommand("xdotool mousemove 321 234 mousedown 1"), 0);
  ASSERT_TRUE(WaitFor([&] { return desktop_->IsLeftButtonDown(); }));
  EXPECT_EQ(desktop_->WatchLeftButtonDrag(), (POINT{321, 234})) << "held before the watch began";

  ASSERT_EQ(RunCommand("xdotool mouseup 1"), 0);
  // From here on the watch has to learn of each release and press from events, so those are waited
  // for.
  EXPECT_TRUE(WaitFor([&] { return !desktop_->WatchLeftButtonDrag(); }));
  ASSERT_EQ(RunCommand("xdotool mousedown 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return desktop_->WatchLeftButtonDrag() == POINT{321, 234}; })) << "pressed again";
  ASSERT_EQ(RunCommand("xdotool mouseup 1 mousedown 8"), 0);
  // Waits until the server itself reports the left button as up, so that the next check is about
  // button 8 alone.
  EXPECT_TRUE(WaitFor([&] { return !desktop_->IsLeftButtonDown(); }));
  EXPECT_FALSE(desktop_->WatchLeftButtonDrag()) << "another button is no drag";
  // Released again so that it is not still held in the next step.
  ASSERT_EQ(RunCommand("xdotool mouseup 8"), 0);

  // A window manager grabs the pointer while it moves a frame.
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  // While this connection holds the grab, ordinary button events go to it and not to other
  // clients. The watch must still notice both the press and the release.
  ASSERT_EQ(XGrabPointer(manager, DefaultRootWindow(manager), False, ButtonPressMask | ButtonReleaseMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
            GrabSuccess);
  XSync(manager, False);
  ASSERT_EQ(RunCommand("xdotool mousedown 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return desktop_->WatchLeftButtonDrag() == POINT{321, 234}; })) << "under a grab";
  ASSERT_EQ(RunCommand("xdotool mouseup 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return !desktop_->WatchLeftButtonDrag(); })) << "released under a grab";
  // Closing the connection also ends its grab.
  XCloseDisplay(manager);
}

// The overlay's scan asks each window's class once, and the game's state
// in one go.
TEST_F(DesktopWindowsTest, KeepsEachWindowsClassUntilItChangesTheWindowEndsOrLeavesTheList) {
  ForeignWindow game({50, 50, 350, 250}, "First", "First");
  ASSERT_TRUE(WaitManaged(game));
  const std::vector<os::HWND> list{game.Handle()};
  // Gives the class of the first window, or "(none)" when the answer does not hold exactly one
  // entry per window asked about, so a wrong count fails the comparison.
  const auto classOf = [&](const std::vector<os::HWND>& windows, std::vector<os::HWND>& destroyed) {
    const auto classes = desktop_->GetWindowClasses(windows, destroyed);
    return classes.size() == windows.size() && !classes.empty() ? classes.front().className : L"(none)";
  };
  std::vector<os::HWND> destroyed;
  EXPECT_EQ(classOf(list, destroyed), L"First");
  EXPECT_EQ(desktop_->GetWindowClasses(list, destroyed).front().instance, L"diablo iv.exe");

  game.SetClass("Second");
  // The kept class is replaced once the server's notice of the change has come in; until then the
  // old one may be returned.
  EXPECT_TRUE(WaitFor([&] { return classOf(list, destroyed) == L"Second"; })) << "read afresh once it changed";
  // Asking about an empty list makes the window leave the list, which drops what was kept for it.
  EXPECT_TRUE(desktop_->GetWindowClasses({}, destroyed).empty());
  EXPECT_EQ(classOf(list, destroyed), L"Second") << "read afresh after leaving the list";
  EXPECT_TRUE(destroyed.empty());

  // Ended after the list was read: the id is read afresh (and names no
  // window now), and said to be destroyed once.
  game.Destroy();
  EXPECT_TRUE(WaitFor([&] {
    // Fresh in each attempt, so the wait ends only on a call that both reports this window as
    // destroyed and returns no class for it.
    std::vector<os::HWND> ended;
    return classOf(list, ended) == L"" && ended == list;
  }));
  EXPECT_EQ(classOf(list, destroyed), L"");
  // The end of the window was reported by the call before; a repeated report would put the id in
  // here.
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(DesktopWindowsTest, ReadsAWindowsStateInOneGo) {
  ForeignWindow game({100, 120, 500, 420}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));
  RECT window;
  RECT client;
  POINT origin{0, 0};
  // The frame has to be at rest first, or the separate questions and GetWindowState might describe
  // different moments.
  ASSERT_TRUE(WaitFor([&] { return desktop_->GetWindowRect(game.Handle(), window) && window == game.OuterFrame(); }));
  ASSERT_TRUE(desktop_->GetClientRect(game.Handle(), client));
  ASSERT_TRUE(desktop_->ClientToScreen(game.Handle(), origin));
  auto state = desktop_->GetWindowState(game.Handle());
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->isShown);
  EXPECT_EQ(state->windowRect, window);
  // The state gives the client area in screen coordinates, so it must equal the client's size
  // moved to its origin.
  EXPECT_EQ(state->clientArea, (RECT{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()}));

  game.Iconify();
  EXPECT_TRUE(WaitFor([&] {
    state = desktop_->GetWindowState(game.Handle());
    return state && !state->isShown;
  }));
  ASSERT_TRUE(game.Restore());
  EXPECT_TRUE(WaitFor([&] {
    state = desktop_->GetWindowState(game.Handle());
    return state && state->isShown;
  }));
  // The window stays mapped here, so a state that looked only at the mapping would still call it
  // shown. No wait is needed, as the property is on the server when MarkHidden returns.
  game.MarkHidden();
  state = desktop_->GetWindowState(game.Handle());
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->isShown) << "mapped but minimised";
  game.Destroy();
  // A handle without a window gives no state at all, which differs from a state that is not shown.
  for (const os::HWND hwnd : {game.Handle(), os::HWND{0}, os::HWND{1} << 32}) {
    EXPECT_FALSE(desktop_->GetWindowState(hwnd));
  }
}

// The scan kept from the server's notices says what asking afresh says,
// after every kind of change: to the list, to the window, to its frame.
TEST_F(DesktopWindowsTest, TheWatchedScanFollowsEveryChangeTheServerTells) {
  ForeignWindow game({100, 120, 500, 420}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));
  // The first call starts the watch; the calls after it must pick up windows that come and go
  // later.
  EXPECT_TRUE(WaitFor([&] { return Contains(desktop_->WatchTopLevelWindows(), game.Handle()); }));
  {
    ForeignWindow splash({600, 120, 700, 220}, "Splash", "Splash");
    EXPECT_TRUE(WaitFor([&] { return Contains(desktop_->WatchTopLevelWindows(), splash.Handle()); }));
    splash.Destroy();
    EXPECT_TRUE(WaitFor([&] { return !Contains(desktop_->WatchTopLevelWindows(), splash.Handle()); }));
  }

  std::optional<os::DesktopWindows::WindowState> kept;
  // The kept state has moved on from `before` and agrees with the server.
  const auto followed = [&](const std::optional<os::DesktopWindows::WindowState>& before) {
    // Two conditions guard against a false match. Differing from `before` rules out a stale answer
    // from before the change, and equality with GetWindowState shows that the notices led to what
    // the server says now.
    return WaitFor([&] {
      kept = desktop_->WatchWindowState(game.Handle());
      return kept != before && kept == desktop_->GetWindowState(game.Handle());
    });
  };
  // Starting from nothing, the first state has to exist and agree with the server.
  ASSERT_TRUE(followed(std::nullopt));
  EXPECT_TRUE(kept->isShown);
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"the window moved", [&] { game.MoveTo(300, 200); }},
      {"its frame moved", [&] { game.MoveFrameBy(40, 30); }},
      {"minimised", [&] { game.Iconify(); }},
      {"restored", [&] { EXPECT_TRUE(game.Restore()); }},
      {"marked hidden", [&] { game.MarkHidden(); }},
  };
  for (const auto& [change, make] : changes) {
    // Taken before the change is made, so the wait is for a state that differs from this one. A
    // change that left the state as it was would therefore time out.
    const auto before = kept;
    make();
    EXPECT_TRUE(followed(before)) << change;
  }
  game.Destroy();
  // A destroyed window ends in no state, not in the last one kept.
  EXPECT_TRUE(WaitFor([&] { return !desktop_->WatchWindowState(game.Handle()); }));
}

TEST_F(DesktopWindowsTest, WorkAreaLeavesOutWhatPanelsReserve) {
  const RECT screen{0, 0, kScreenWidth, kScreenHeight};
  ForeignWindow game({50, 50, 350, 250}, kGameClass, kGameTitleUtf8);
  ASSERT_TRUE(WaitManaged(game));
  RECT area;
  ASSERT_TRUE(desktop_->GetWorkArea(game.Handle(), area));
  // No panel reserves anything yet, so the work area is the whole screen of 1280 by 800.
  EXPECT_EQ(area, screen);

  ForeignWindow panel({0, 0, kScreenWidth, 40}, "Panel", "Panel");
  ASSERT_TRUE(WaitManaged(panel));
  panel.ReserveTop(40);
  // 40 pixels reserved at the top move the upper edge to 40 and leave the other three where they
  // were.
  EXPECT_TRUE(WaitFor([&] { return desktop_->GetWorkArea(game.Handle(), area) && area == RECT{0, 40, kScreenWidth, kScreenHeight}; }));
  // No window is named here, and an area is still returned; it must lie within the screen.
  EXPECT_TRUE(desktop_->GetWorkArea(0, area));
  EXPECT_TRUE(Inside(area, screen));
}

// i3 leaves a window that maps fullscreen out of its lists until they change
// for another window: the scan still finds it, shown in its frame with
// WM_STATE Normal, whether the window came before the scan began or after.
class DesktopWindowsUnderI3Test
    : public testing_support::XServerTest<testing_support::Desktop{testing_support::XvfbServer::WindowManager::kI3}> {
};

TEST_F(DesktopWindowsUnderI3Test, FindsAWindowThatMapsFullscreenBeforeTheManagerListsIt) {
  const auto watching = os::DesktopWindows::Open();
  ASSERT_NE(watching, nullptr);
  watching->WatchTopLevelWindows();  // the watch begins before the game maps
  ForeignWindow game({0, 0, kScreenWidth, kScreenHeight}, kGameClass, kGameTitleUtf8, Start::kFullscreen);
  EXPECT_TRUE(WaitFor([&] { return Contains(watching->WatchTopLevelWindows(), game.Handle()); }))
      << "mapped while the scan watched";
  // Asked without waiting: once the scan has found the window, its state must be complete as well.
  const auto state = watching->WatchWindowState(game.Handle());
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->isShown);
  // A fullscreen window has no decoration around it, so its client area is the whole screen.
  EXPECT_EQ(state->clientArea, (RECT{0, 0, kScreenWidth, kScreenHeight}));

  // A second connection, opened when the window is already mapped, sees no notice of the mapping
  // and has to find the window in its first look.
  const auto later = os::DesktopWindows::Open();
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(Contains(later->WatchTopLevelWindows(), game.Handle())) << "mapped before the scan began";
  const std::vector<os::HWND> listed = later->EnumTopLevelWindows();
  // A window found outside the manager's list must still be listed once, not once for each way of
  // finding it.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), game.Handle()), 1);
  // What the scan makes up for: should i3 ever list the window, this case
  // no longer tries the scan.
  EXPECT_FALSE(game.IsInClientList());
}

// Per test the desktop layer's connection, on a server without a window manager.
class DesktopWindowsWithoutManagerTest : public testing_support::XServerTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    desktop_ = os::DesktopWindows::Open();
    ASSERT_NE(desktop_, nullptr);
  }

  std::unique_ptr<os::DesktopWindows> desktop_;
};

// A frame of our own making: nobody but the kept scan's notices tells the
// window inside that it moved or went out of sight with its frame.
TEST_F(DesktopWindowsWithoutManagerTest, TheWatchedStateFollowsTheWindowsFrame) {
  // The frame stands at 100, 100 and the window at 10, 20 inside it, so the 400 by 300 client area
  // reaches from 110, 120 to 510, 420. Moving the frame to 200, 150 must turn that into 210, 170
  // to 610, 470, though the window's place in its parent stays the same.
  const ::Window frame = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 100, 100, 420, 330, 0, 0, 0);
  const ::Window game = XCreateSimpleWindow(probe_, frame, 10, 20, 400, 300, 0, 0, 0);
  XMapWindow(probe_, game);
  XMapWindow(probe_, frame);
  XSync(probe_, False);

  std::optional<os::DesktopWindows::WindowState> kept;
  const auto shows = [&](bool isShown, const RECT& clientArea) {
    return WaitFor([&] {
      kept = desktop_->WatchWindowState(game);
      return kept && kept->isShown == isShown && kept->clientArea == clientArea;
    });
  };
  EXPECT_TRUE(shows(true, {110, 120, 510, 420}));
  XMoveWindow(probe_, frame, 200, 150);
  XSync(probe_, False);
  EXPECT_TRUE(shows(true, {210, 170, 610, 470})) << "the frame moved";
  // The window itself remains mapped and only its parent goes, so isShown has to take the parents
  // into account. The position stays the last one.
  XUnmapWindow(probe_, frame);
  XSync(probe_, False);
  EXPECT_TRUE(shows(false, {210, 170, 610, 470})) << "the frame was unmapped";
}

TEST_F(DesktopWindowsWithoutManagerTest, ListsTheRootWindowsChildren) {
  ForeignWindow game({100, 120, 500, 420}, kGameClass, kGameTitleUtf8);

  // Checked without waiting, since no manager has to act: after the window's XSync it is already a
  // child of the root.
  EXPECT_TRUE(Contains(desktop_->EnumTopLevelWindows(), game.Handle()));
  EXPECT_EQ(desktop_->FindWindow(kGameClassWide, kGameTitleWide), game.Handle());
  RECT window;
  ASSERT_TRUE(desktop_->GetWindowRect(game.Handle(), window));
  // With no frame around it, the outer rectangle is just the placement.
  EXPECT_EQ(window, (RECT{100, 120, 500, 420}));
  // No manager announces an active window, so there is none to name.
  EXPECT_EQ(desktop_->GetForegroundWindow(), 0u);
  RECT area;
  ASSERT_TRUE(desktop_->GetWorkArea(game.Handle(), area));
  EXPECT_EQ(area, (RECT{0, 0, kScreenWidth, kScreenHeight}));
}

// Managers without EWMH lists (twm, Weston's) frame each client: the
// clients are the windows carrying WM_STATE inside the root's children.
TEST_F(DesktopWindowsWithoutManagerTest, FindsTheClientsInsideFramesByTheirWmState) {
  const Atom wmState = XInternAtom(probe_, "WM_STATE", False);
  const auto markManaged = [&](::Window window) {
    const long state[2] = {1, 0};  // NormalState, no icon
    // WM_STATE serves as both the property's name and its type.
    XChangeProperty(probe_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
  };
  // A frame as a manager makes it: a title bar beside a border window that
  // holds the client.
  const auto makeFrame = [&](int x) {
    const ::Window frame = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), x, 50, 220, 240, 0, 0, 0);
    // A child without WM_STATE, so the search must pass it over and not take the frame's first
    // child for the client.
    XCreateSimpleWindow(probe_, frame, 0, 0, 220, 20, 0, 0, 0);
    const ::Window border = XCreateSimpleWindow(probe_, frame, 0, 20, 220, 220, 0, 0, 0);
    // The client sits two levels below the frame, so looking at the frame's direct children would
    // not find it.
    const ::Window client = XCreateSimpleWindow(probe_, border, 10, 10, 200, 200, 0, 0, 0);
    markManaged(client);
    // XMapSubwindows reaches direct children only, so each level is mapped in turn. The frame
    // comes last, when the client inside is already marked and mapped.
    XMapSubwindows(probe_, border);
    XMapSubwindows(probe_, frame);
    XMapWindow(probe_, frame);
    XSync(probe_, False);
    return std::pair{frame, client};
  };
  const auto [frame, client] = makeFrame(50);
  // An unmanaged window is its own client.
  const ::Window unmanaged = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 600, 50, 100, 100, 0, 0, 0);
  XMapWindow(probe_, unmanaged);
  XSync(probe_, False);

  // The fresh list and the watched one must agree: the client stands in for its frame, and the
  // window nobody framed stands for itself.
  for (const std::vector<os::HWND>& listed : {desktop_->EnumTopLevelWindows(), desktop_->WatchTopLevelWindows()}) {
    EXPECT_TRUE(Contains(listed, client));
    EXPECT_FALSE(Contains(listed, frame));
    EXPECT_TRUE(Contains(listed, unmanaged));
  }
  // A client framed later is in the watched list once its frame is mapped.
  const std::pair<::Window, ::Window> later = makeFrame(300);
  // The watch began with the list above, so this client can be learned of only through notices
  // that arrive afterwards.
  EXPECT_TRUE(WaitFor([&] { return Contains(desktop_->WatchTopLevelWindows(), later.second); }));
  EXPECT_FALSE(Contains(desktop_->WatchTopLevelWindows(), later.first));
}

TEST(DesktopWindowsWithoutServerTest, OpenFailsWithoutADisplay) {
  const char* previous = std::getenv("DISPLAY");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("DISPLAY", ":4095", 1);
  // A missing display gives a null pointer, which the fixtures above check for before they use the
  // connection.
  EXPECT_EQ(os::DesktopWindows::Open(), nullptr);
  if (previous != nullptr) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

TEST(DoubleClickTest, HasTheCommonDefaults) {
  // These are free functions that take no DesktopWindows, so no fixture opens a server for them.
  EXPECT_EQ(os::GetDoubleClickTime(), 500u);
  EXPECT_EQ(os::GetSystemMetrics(os::SM_CXDOUBLECLK), 4);
  EXPECT_EQ(os::GetSystemMetrics(os::SM_CYDOUBLECLK), 4);
}

}  // namespace
