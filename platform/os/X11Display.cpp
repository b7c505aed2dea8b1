#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MessageLoop.h"
#include "WindowApi.h"
#include "X11ErrorTrap.h"
#include "X11InputContext.h"
#include "X11Window.h"

namespace os {

namespace {

thread_local X11Display* currentDisplay = nullptr;

constexpr UINT kDrain = WM_USER;
constexpr UINT kReopenInputMethod = WM_USER + 1;
constexpr unsigned int kCaptureEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

std::unique_ptr<X11Display> X11Display::Open(MessageLoop& loop) {
  assert(loop.IsLoopThread() && currentDisplay == nullptr);
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return nullptr;
  }
  // A request on a window that has just gone (an owner, say) must not end
  // the program as Xlib's default handler would: the trap installs the
  // process's handler, which ignores errors outside a trap.
  X11ErrorTrap{display};
  return std::unique_ptr<X11Display>(new X11Display(loop, display));
}

X11Display* X11Display::Current() { return currentDisplay; }

X11Display::X11Display(MessageLoop& loop, _XDisplay* display) : loop_(loop), display_(display) {
  currentDisplay = this;
  FindArgbVisual();
  int shapeEventBase = 0;
  int shapeErrorBase = 0;
  hasShape_ = XShapeQueryExtension(display_, &shapeEventBase, &shapeErrorBase) != 0;
  isUnderGamescope_ = HasGamescopeProperties();
  OpenInputMethod();
  // Held keys then repeat as presses alone, which tells repeats from new presses.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
  RefreshLocks();
  drainWindow_ = CreateMessageWindow([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kDrain) {
      isDrainPosted_ = false;
      Drain();
    } else if (message == kReopenInputMethod) {
      isReopenPosted_ = false;
      ReopenInputMethod();
    }
    return 0;
  });
  loop_.WatchReadable(ConnectionNumber(display_), [this] { Drain(); });
}

X11Display::~X11Display() {
  assert(windows_.empty() && "windows must go before their display");
  loop_.StopWatching(ConnectionNumber(display_));
  DestroyWindow(drainWindow_);
  retired_.clear();
  if (isWaitingForServer_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                     reinterpret_cast<XPointer>(this));
  }
  if (inputMethod_ != nullptr) {
    XCloseIM(inputMethod_);
  }
  if (argbColormap_ != None) {
    XFreeColormap(display_, argbColormap_);
  }
  XCloseDisplay(display_);
  currentDisplay = nullptr;
}

void X11Display::FindArgbVisual() {
  XVisualInfo info{};
  if (XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &info) != 0) {
    argbVisual_ = info.visual;
    argbColormap_ = XCreateColormap(display_, Root(), info.visual, AllocNone);
  }
}

bool X11Display::HasGamescopeProperties() {
  int count = 0;
  Atom* properties = XListProperties(display_, Root(), &count);
  if (properties == nullptr) {
    return false;
  }
  std::vector<char*> names(static_cast<std::size_t>(count), nullptr);
  bool isFound = false;
  if (count > 0 && XGetAtomNames(display_, properties, count, names.data()) != 0) {
    for (char* name : names) {
      isFound = isFound || std::strncmp(name, "GAMESCOPE_", std::strlen("GAMESCOPE_")) == 0;
      XFree(name);
    }
  }
  XFree(properties);
  return isFound;
}

XWindowId X11Display::Root() const { return DefaultRootWindow(display_); }

XWindowId X11Display::CreateTopLevel(const RECT& rect, bool isTranslucent, bool isUnmanaged, long eventMask) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = eventMask;
  attributes.override_redirect = isUnmanaged ? True : False;
  unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel | CWOverrideRedirect;
  const bool isArgb = isTranslucent && argbVisual_ != nullptr;
  if (isArgb) {
    attributes.colormap = argbColormap_;
    mask |= CWColormap;
  }
  return XCreateWindow(display_, Root(), rect.left, rect.top, static_cast<unsigned int>(rect.Width()),
                       static_cast<unsigned int>(rect.Height()), 0, DepthOf(isTranslucent), InputOutput,
                       static_cast<Visual*>(VisualOf(isTranslucent)), mask, &attributes);
}

void* X11Display::VisualOf(bool isTranslucent) const {
  return isTranslucent && argbVisual_ != nullptr ? argbVisual_ : DefaultVisual(display_, DefaultScreen(display_));
}

int X11Display::DepthOf(bool isTranslucent) const {
  return isTranslucent && argbVisual_ != nullptr ? 32 : DefaultDepth(display_, DefaultScreen(display_));
}

void X11Display::OpenInputMethod() {
  // The user's input-method server first.
  if (XSetLocaleModifiers("") != nullptr) {
    inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
  }
  if (inputMethod_ != nullptr) {
    XIMCallback gone{reinterpret_cast<XPointer>(this), OnServerGone};
    XSetIMValues(inputMethod_, XNDestroyCallback, &gone, nullptr);
    return;
  }
  // Until the server appears, the built-in method.
  const char* modifiers = std::getenv("XMODIFIERS");
  if (!isWaitingForServer_ && modifiers != nullptr && std::strstr(modifiers, "@im=") != nullptr) {
    isWaitingForServer_ = XRegisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                                         reinterpret_cast<XPointer>(this)) != 0;
  }
  XSetLocaleModifiers("@im=none");
  inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
}

void X11Display::OnServerStarted(_XDisplay*, char* self, char*) {
  reinterpret_cast<X11Display*>(self)->PostReopen();
}

void X11Display::OnServerGone(_XIM*, char* self, char*) {
  // Xlib has closed the method and destroyed its contexts.
  auto* display = reinterpret_cast<X11Display*>(self);
  display->inputMethod_ = nullptr;
  for (const std::unique_ptr<X11InputContext>& context : display->retired_) {
    context->Abandon();
  }
  display->ForEachWindow([](X11Window& window) { window.DropInputContext(true); });
  display->PostReopen();
}

void X11Display::PostReopen() {
  if (!isReopenPosted_) {
    isReopenPosted_ = PostMessage(drainWindow_, kReopenInputMethod, 0, 0);
  }
}

void X11Display::ReopenInputMethod() {
  ForEachWindow([](X11Window& window) { window.DropInputContext(false); });
  retired_.clear();
  if (inputMethod_ != nullptr) {
    XCloseIM(inputMethod_);
    inputMethod_ = nullptr;
  }
  if (isWaitingForServer_) {
    XUnregisterIMInstantiateCallback(display_, nullptr, nullptr, nullptr, OnServerStarted,
                                     reinterpret_cast<XPointer>(this));
    isWaitingForServer_ = false;
  }
  OpenInputMethod();
  ForEachWindow([](X11Window& window) { window.CreateInputContext(); });
  Flush();
}

void X11Display::ForEachWindow(const std::function<void(X11Window&)>& action) {
  std::vector<HWND> handles;
  for (const auto& [hwnd, window] : windows_) {
    handles.push_back(hwnd);
  }
  for (const HWND hwnd : handles) {
    if (X11Window* window = Find(hwnd)) {
      action(*window);
    }
  }
}

void X11Display::RefreshLocks() {
  keyboard_.SetLocks(IsIndicatorOn("Caps Lock"), IsIndicatorOn("Num Lock"), IsIndicatorOn("Scroll Lock"));
}

bool X11Display::IsIndicatorOn(const char* name) {
  Bool isOn = False;
  return XkbGetNamedIndicator(display_, AtomOf(name), nullptr, &isOn, nullptr, nullptr) != 0 && isOn != 0;
}

void X11Display::Retire(std::unique_ptr<X11InputContext> context) { retired_.push_back(std::move(context)); }

XAtom X11Display::AtomOf(const std::string& name) {
  const auto [found, isNew] = atoms_.try_emplace(name, None);
  if (isNew) {
    found->second = XInternAtom(display_, name.c_str(), False);
  }
  return found->second;
}

void X11Display::Add(X11Window& window) { windows_[window.Handle()] = &window; }

void X11Display::Remove(const X11Window& window) {
  if (capture_ == window.Handle()) {
    ReleaseCapture();
  }
  windows_.erase(window.Handle());
}

X11Window* X11Display::Find(HWND hwnd) const {
  const auto found = windows_.find(hwnd);
  return found == windows_.end() ? nullptr : found->second;
}

void X11Display::SetForeignHandler(XWindowId window, ForeignEventHandler handler) {
  foreignHandlers_[window] = std::move(handler);
}

void X11Display::ClearForeignHandler(XWindowId window) { foreignHandlers_.erase(window); }

int X11Display::AddRootListener(long eventMask, ForeignEventHandler handler) {
  const int id = nextRootListener_++;
  rootListeners_.push_back({id, eventMask, std::move(handler)});
  SelectRootEvents();
  return id;
}

void X11Display::RemoveRootListener(int id) {
  std::erase_if(rootListeners_, [id](const RootListener& listener) { return listener.id == id; });
  SelectRootEvents();
}

void X11Display::SelectRootEvents() {
  long eventMask = NoEventMask;
  for (const RootListener& listener : rootListeners_) {
    eventMask |= listener.eventMask;
  }
  XSelectInput(display_, Root(), eventMask);
  Flush();
}

void X11Display::DispatchToRootListeners(const _XEvent& event) {
  // Copies, as a handler may add or remove listeners; one removed meanwhile is skipped.
  const std::vector<RootListener> listeners = rootListeners_;
  for (const RootListener& listener : listeners) {
    const bool isStillListening = std::any_of(rootListeners_.begin(), rootListeners_.end(),
                                              [&](const RootListener& current) { return current.id == listener.id; });
    if (isStillListening) {
      listener.handler(event);
    }
  }
}

HWND X11Display::SetCapture(HWND hwnd) {
  const HWND previous = capture_;
  if (Find(hwnd) != nullptr &&
      XGrabPointer(display_, static_cast<::Window>(hwnd), True, kCaptureEvents, GrabModeAsync, GrabModeAsync, None,
                   None, CurrentTime) == GrabSuccess) {
    ChangeCapture(hwnd);
  }
  Flush();
  return previous;
}

bool X11Display::ReleaseCapture() {
  if (capture_ == 0) {
    return false;
  }
  XUngrabPointer(display_, CurrentTime);
  Flush();
  ChangeCapture(0);
  return true;
}

void X11Display::ChangeCapture(HWND hwnd) {
  const HWND previous = capture_;
  capture_ = hwnd;
  if (previous != 0 && previous != hwnd) {
    MessageLoop::Deliver(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  }
}

void X11Display::Flush() {
  XFlush(display_);
  // Replies to round trips may have carried events along; poll() cannot see
  // those, as they already sit in Xlib's queue.
  if (!isDrainPosted_ && XEventsQueued(display_, QueuedAlready) > 0) {
    isDrainPosted_ = PostMessage(drainWindow_, kDrain, 0, 0);
  }
}

void X11Display::Drain() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Dispatch(event);
    retired_.clear();
  }
  XFlush(display_);
}

void X11Display::Dispatch(_XEvent& event) {
  if (XFilterEvent(&event, None) != 0) {
    return;  // consumed by the input method
  }
  // Looked up per event: a handler may have destroyed a window.
  if (X11Window* window = Find(event.xany.window)) {
    window->HandleEvent(event);
    return;
  }
  if (event.xany.window == Root()) {
    DispatchToRootListeners(event);
  }
  if (const auto found = foreignHandlers_.find(event.xany.window); found != foreignHandlers_.end()) {
    // A copy, as the handler may clear or replace itself.
    const ForeignEventHandler handler = found->second;
    handler(event);
  }
}

}  // namespace os
