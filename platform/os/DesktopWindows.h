#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Geometry.h"
#include "WindowTypes.h"
#include "X11WindowTree.h"

struct _XDisplay;  // Xlib's Display; its header's macros stay out of ours
union _XEvent;

namespace os {

// The desktop as the program sees it through the Windows API, for windows of
// any client (the game's above all): top-level windows, their class names,
// titles, state and rectangles in root coordinates, the foreground window,
// the pointer and the work area. Handles are X11 ids; handles that are not
// (0, message-only windows) are never windows here.
//
//   auto desktop = DesktopWindows::Open();  // nullptr without a display
//   for (HWND hwnd : desktop->EnumTopLevelWindows()) { ... }
//
// The object owns its own X connection: create and use it on one thread
// (the overlay's window-tracking thread). Every query survives the window
// vanishing under it and then answers as for no window (false, empty, 0).
class DesktopWindows {
 public:
  // Connects to $DISPLAY; nullptr when no server is reachable.
  static std::unique_ptr<DesktopWindows> Open();

  ~DesktopWindows();
  DesktopWindows(const DesktopWindows&) = delete;
  DesktopWindows& operator=(const DesktopWindows&) = delete;

  // Client windows, topmost first, as the window manager lists them
  // (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST), then those it shows
  // but has not listed yet (in a shown child of the root, carrying WM_STATE
  // Normal); without a manager that speaks EWMH, the client inside each
  // child of the root window (the window carrying WM_STATE, as ICCCM says;
  // the child itself when none does).
  std::vector<HWND> EnumTopLevelWindows();
  // The class part of WM_CLASS (Latin-1); empty when unset or no window.
  std::wstring GetClassName(HWND hwnd);
  // Both strings of WM_CLASS: the instance (often the program's name) and
  // the class; empty when the window has none.
  struct WindowClass {
    std::wstring instance;
    std::wstring className;
  };
  WindowClass GetWindowClass(HWND hwnd);
  // The class of each of `windows` (the current list, as EnumTopLevelWindows
  // gives it), in order, read once per window and then kept until the
  // server tells that the window's WM_CLASS changed. A window destroyed since the last
  // call, or no longer in `windows`, is forgotten, so an id the server hands
  // out again is read afresh. `destroyed` receives the ids of windows ever
  // passed here that were destroyed since the last call.
  // The answer stays valid until the next call.
  const std::vector<WindowClass>& GetWindowClasses(const std::vector<HWND>& windows, std::vector<HWND>& destroyed);
  // _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1, or UTF-8 when so typed).
  std::wstring GetWindowText(HWND hwnd);
  // Whether a window with that id exists.
  bool IsWindow(HWND hwnd);
  // Mapped (with all its ancestors) and not hidden by the window manager.
  bool IsWindowVisible(HWND hwnd);
  // Minimised: _NET_WM_STATE_HIDDEN or an iconic WM_STATE.
  bool IsIconic(HWND hwnd);
  // The window's frame in root coordinates: the client area grown by its
  // border and by the window manager's _NET_FRAME_EXTENTS.
  bool GetWindowRect(HWND hwnd, RECT& rect);
  // {0, 0, width, height} of the client area.
  bool GetClientRect(HWND hwnd, RECT& rect);
  // The frame and the client area, both in root coordinates, in three
  // round trips: for following a moving window.
  bool GetWindowAndClientArea(HWND hwnd, RECT& window, RECT& clientArea);
  // What the overlay asks of the game window at each look, in fewer
  // requests than the single queries: whether it is shown (IsWindowVisible
  // and not IsIconic), its frame (GetWindowRect) and its client area in
  // root coordinates. nullopt when there is no such window.
  struct WindowState {
    bool isShown = false;
    RECT windowRect;
    RECT clientArea;
    bool operator==(const WindowState&) const = default;
  };
  std::optional<WindowState> GetWindowState(HWND hwnd);
  // EnumTopLevelWindows and GetWindowState for a caller that asks again and
  // again (the overlay's scan, twice a second): the answers are kept and
  // asked of the server again only after it reported a change, so a scan
  // of an unchanged desktop makes no request. The list is kept until the
  // window manager publishes another, or until a window is made, destroyed,
  // mapped, unmapped or reparented on the root (which children are mapped,
  // and the client found in each, are kept from those notices too); a state
  // while the window is in the last list, and it is read again after the
  // window, its frame or any window between them moved, was mapped,
  // unmapped or reparented, or changed its WM_STATE, _NET_WM_STATE or
  // _NET_FRAME_EXTENTS. Call both regularly: the notices wait on the
  // connection until then.
  std::vector<HWND> WatchTopLevelWindows();
  std::optional<WindowState> WatchWindowState(HWND hwnd);
  // Turns `point` from client-area into root coordinates.
  bool ClientToScreen(HWND hwnd, POINT& point);
  // _NET_ACTIVE_WINDOW; 0 when none or no EWMH window manager.
  HWND GetForegroundWindow();
  // The window `hwnd` stays on top of (WM_TRANSIENT_FOR), or 0.
  HWND GetOwner(HWND hwnd);
  // Asks the window manager to activate the window (as a pager would, which
  // managers honour even against focus-stealing rules) and raises it. Returns
  // whether the requests reached an existing window; the activation itself
  // follows asynchronously.
  bool SetForegroundWindow(HWND hwnd);
  // Maps a withdrawn window (another process's, hidden in the tray) and then
  // brings it forward as SetForegroundWindow does.
  bool ShowWindowNormal(HWND hwnd);
  // The pointer in root coordinates.
  bool GetCursorPos(POINT& point);
  bool IsLeftButtonDown();
  // The pointer when the left button is held, else nullopt, for a caller
  // that asks again and again (the overlay's scan): the server is asked only
  // while a button is down, which its raw input events (XInput 2) tell.
  // Without them every call asks. Call it regularly: the events wait on the
  // connection until then.
  std::optional<POINT> WatchLeftButtonDrag();
  // The RandR monitor nearest the centre of `nearWindow` (the first monitor
  // when it is no window), within _NET_WORKAREA when the manager sets one;
  // the whole screen when the server knows no monitors.
  bool GetWorkArea(HWND nearWindow, RECT& rect);
  // The first top-level window, shown or withdrawn, whose class name and
  // title equal the ones given (case-sensitive); an empty text matches any.
  // 0 when none.
  HWND FindWindow(const std::wstring& className, const std::wstring& title);

 private:
  // Xlib's Window and Atom.
  using XId = unsigned long;
  struct Atoms;
  DesktopWindows(_XDisplay* display, std::unique_ptr<Atoms> atoms);

  std::optional<std::vector<unsigned long>> ReadLongs(XId window, XId property, XId type);
  std::optional<std::string> ReadBytes(XId window, XId property, XId type, XId* actualType = nullptr);
  bool HasState(XId window, XId state);
  // WM_CLASS's "instance\0class\0" as its two strings.
  static WindowClass ParseWindowClass(const std::optional<std::string>& wmClass);
  // A window's client area in root coordinates and its border width.
  std::optional<RootPlacement> ReadClientArea(HWND hwnd);
  // The pointer in root coordinates and the state of buttons and modifiers.
  bool QueryPointer(POINT& point, unsigned int& buttons);
  // The window manager's list of client windows, top first; nullopt when
  // it publishes none.
  std::optional<std::vector<HWND>> ManagerClientList();
  // `listed` and, after it, the windows of `shown` that it lacks.
  static std::vector<HWND> WithUnlistedClients(std::vector<HWND> listed, const std::vector<HWND>& shown);
  // The client carrying WM_STATE Normal inside a top-level window; 0 when none.
  HWND NormalClientIn(HWND topLevel);
  // That client of each mapped child of the root: asked of the server, or
  // from shownTopLevels_.
  std::vector<HWND> ShownClients();
  std::vector<HWND> KeptShownClients();
  // A window's children, top first.
  std::vector<HWND> ChildrenOf(XId window);
  std::vector<HWND> RootChildren();
  std::vector<HWND> ShownRootChildren();
  // Mapped, with all its ancestors.
  bool IsViewableWindow(XId window);
  // The client window of each of the root's children, top first.
  std::vector<HWND> FramedClients();
  bool HasWmState(XId window);
  // The client window inside a top-level window.
  HWND ClientIn(HWND topLevel);
  std::vector<RECT> Monitors();
  // A window's frame from its client area: the border and the window
  // manager's _NET_FRAME_EXTENTS added.
  RECT FrameOf(XId window, const RootPlacement& client);
  // Takes every notice queued on the connection: ends kept answers they
  // change, and collects the ids of watched windows destroyed.
  void TakeNotices();
  // Keeps shownTopLevels_ from a notice of the root's children.
  void FollowRootChild(const _XEvent& event);
  // Whether `event` changes the kept list of top-level windows.
  bool ChangesList(const _XEvent& event) const;
  // Whether `event` changes what a kept state says of its window.
  bool ChangesState(const _XEvent& event) const;
  // Selects the raw button events of every pointer, when the server has
  // XInput 2; whether it does.
  bool WatchButtons();
  // Keeps heldButtons_ from a raw button event.
  void TakeButtonEvent(_XEvent& event);

  _XDisplay* display_;
  XId root_;
  std::unique_ptr<Atoms> atoms_;
  std::unordered_map<HWND, WindowClass> classes_;  // GetWindowClasses' windows, each watched for its end
  std::vector<HWND> destroyed_;                     // since the last GetWindowClasses
  std::vector<HWND> listed_;                        // the last GetWindowClasses' windows
  std::vector<WindowClass> listedClasses_;          // and their classes
  bool isClassChanged_ = true;                      // a kept class went since
  std::optional<std::vector<HWND>> topLevel_;       // WatchTopLevelWindows' list while it holds
  bool isRootWatched_ = false;
  std::unordered_map<HWND, HWND> shownTopLevels_;   // the root's mapped children while it is watched, each with its
                                                    // normal client (0 until found)
  struct KeptState {
    WindowState state;
    std::vector<XId> ancestors;  // watched for the moves of the frame
  };
  std::unordered_map<HWND, KeptState> states_;  // WatchWindowState's answers while they hold
  enum class ButtonWatch { kNotYet, kRawEvents, kQueries };
  ButtonWatch buttonWatch_ = ButtonWatch::kNotYet;
  int inputOpcode_ = 0;               // XInput's major opcode, for its events
  unsigned long heldButtons_ = 0;     // bit n: physical button n is down
};

// The longest time between the clicks of a double click, in milliseconds.
// X has no such setting of its own (desktops keep theirs in XSETTINGS, which
// is not read here): the common 500 of Windows and most toolkits.
unsigned GetDoubleClickTime();

// The size of the rectangle the second click of a double click must fall
// into: 4 x 4 pixels, the common default. Other metrics answer 0.
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
int GetSystemMetrics(int index);

}  // namespace os
