#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <vector>

#include "Geometry.h"
#include "KeyboardState.h"
#include "WindowTypes.h"

// Xlib's types, declared rather than included: Xlib's macros (None, Bool,
// Status...) would otherwise leak into every file that includes this one.
struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;
struct _XGC;

namespace os {

// Xlib's Window and Atom.
using XWindowId = unsigned long;
using XAtom = unsigned long;

class MessageLoop;
class X11InputContext;
class X11Window;

// The UI thread's connection to the X server. It is watched by the thread's
// message loop: whenever the connection is readable every pending event is
// drained and handed to the window of ours it belongs to.
//
//   MessageLoop loop;
//   auto display = X11Display::Open(loop);  // nullptr without a display
//   auto window = X11Window::Create(*display, ...);
//   loop.Run();
//
// Loop thread only. Xlib connections must not be shared between threads:
// code running elsewhere opens its own. Must outlive its windows and be
// destroyed before the loop.
class X11Display {
 public:
  // Connects to $DISPLAY; nullptr when no server is reachable. At most one
  // per thread; `loop` must be the calling thread's.
  static std::unique_ptr<X11Display> Open(MessageLoop& loop);
  // The calling thread's display, or nullptr.
  static X11Display* Current();

  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  _XDisplay* Connection() const { return display_; }
  XWindowId Root() const;
  // Interned once, then served from a cache.
  XAtom AtomOf(const std::string& name);
  // Whether the server has a 32-bit TrueColor visual with alpha.
  bool HasArgbVisual() const { return argbVisual_ != nullptr; }
  // Whether the server cuts windows to shapes (the Shape extension).
  bool HasShape() const { return hasShape_; }
  // Whether the server is gamescope's (Steam Deck's game mode): gamescope
  // puts properties of its own, named "GAMESCOPE_...", on the root window.
  // Read once, at Open.
  bool IsUnderGamescope() const { return isUnderGamescope_; }
  // An unmapped top-level window at `rect` (root coordinates, not empty) that reports
  // `eventMask`; with the ARGB visual when `isTranslucent` and the server
  // has one. Its background is black, or transparent with the ARGB visual.
  // `isUnmanaged` makes it override-redirect.
  XWindowId CreateTopLevel(const RECT& rect, bool isTranslucent, bool isUnmanaged, long eventMask);
  // The visual and depth windows made by CreateTopLevel have.
  void* VisualOf(bool isTranslucent) const;
  int DepthOf(bool isTranslucent) const;
  // The input method: the server XMODIFIERS names ("@im=..."), else the
  // built-in one, which composes characters without a server; nullptr when
  // the locale has neither, in which case key presses bring no WM_CHAR.
  // The process locale must be set before the display is opened. When the
  // server goes away our windows fall back to the built-in method, and when
  // it (re)appears they move to it.
  _XIM* InputMethod() const { return inputMethod_; }

  // The keyboard as the events on our windows left it. Auto-repeat comes
  // as presses without releases in between.
  KeyboardState& Keyboard() { return keyboard_; }
  // Reads the Caps, Num and Scroll Lock indicators into Keyboard().
  void RefreshLocks();
  // Destroys a window's input context once the event being handled is done:
  // the input method may be calling into it right now.
  void Retire(std::unique_ptr<X11InputContext> context);

  // Called by X11Window as it is made and destroyed.
  void Add(X11Window& window);
  void Remove(const X11Window& window);
  // Our window with that handle, or nullptr.
  X11Window* Find(HWND hwnd) const;

  // Events on a window that is not ours (the root, another client's window
  // whose events the caller selected) go to `handler` until cleared. One
  // handler per window: setting another replaces it. A handler may clear itself.
  using ForeignEventHandler = std::function<void(const _XEvent&)>;
  void SetForeignHandler(XWindowId window, ForeignEventHandler handler);
  void ClearForeignHandler(XWindowId window);
  // Events on the root window go to every listener added here; the root
  // reports the events of all their masks together, so listeners share it.
  // Returns the id RemoveRootListener takes. A listener may remove itself.
  int AddRootListener(long eventMask, ForeignEventHandler handler);
  void RemoveRootListener(int id);

  // Mouse capture: every pointer event goes to `hwnd` (one of ours) until
  // released or captured by another window; the window losing it gets
  // WM_CAPTURECHANGED. SetCapture returns the previous capture (0 if none).
  HWND SetCapture(HWND hwnd);
  bool ReleaseCapture();
  HWND GetCapture() const { return capture_; }

  // Sends buffered requests to the server and makes sure events Xlib has
  // already read are handled on the next turn. Windows call it after their
  // requests, so the loop never sleeps on unsent requests or unseen events.
  void Flush();

 private:
  X11Display(MessageLoop& loop, _XDisplay* display);
  void FindArgbVisual();
  bool HasGamescopeProperties();
  void OpenInputMethod();
  // Xlib's callbacks as an input-method server appears or goes away.
  static void OnServerStarted(_XDisplay* display, char* self, char* unused);
  static void OnServerGone(_XIM* inputMethod, char* self, char* unused);
  void PostReopen();
  // Moves every window to a newly opened input method.
  void ReopenInputMethod();
  // Calls `action` for each of our windows that still exists when its turn comes.
  void ForEachWindow(const std::function<void(X11Window&)>& action);
  bool IsIndicatorOn(const char* name);
  // Handles every pending event.
  void Drain();
  void Dispatch(_XEvent& event);
  void ChangeCapture(HWND hwnd);
  // Asks the server for the events the root's listeners want.
  void SelectRootEvents();
  void DispatchToRootListeners(const _XEvent& event);

  MessageLoop& loop_;
  _XDisplay* display_;
  void* argbVisual_ = nullptr;  // Xlib's Visual, which cannot be declared here
  unsigned long argbColormap_ = 0;
  bool hasShape_ = false;
  bool isUnderGamescope_ = false;
  _XIM* inputMethod_ = nullptr;
  bool isWaitingForServer_ = false;
  bool isReopenPosted_ = false;
  KeyboardState keyboard_;
  std::vector<std::unique_ptr<X11InputContext>> retired_;
  std::unordered_map<std::string, XAtom> atoms_;
  std::unordered_map<HWND, X11Window*> windows_;
  std::unordered_map<XWindowId, ForeignEventHandler> foreignHandlers_;
  struct RootListener {
    int id;
    long eventMask;
    ForeignEventHandler handler;
  };
  std::vector<RootListener> rootListeners_;
  int nextRootListener_ = 1;
  HWND capture_ = 0;
  // Receives the drain requests Flush posts and the input-method reopen requests.
  HWND drainWindow_ = 0;
  bool isDrainPosted_ = false;
};

}  // namespace os
