#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "MessageLoop.h"
#include "WindowApi.h"
#include "WindowRegistry.h"
#include "X11Activation.h"
#include "X11Display.h"
#include "X11WindowTree.h"

namespace os {

namespace {

constexpr long kEvents = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                         ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kMotifDecorationsFlag = 2;
constexpr int kMotifHintCount = 5;
// How long a window manager may take to focus a window it maps before the
// window asks to be activated: managers that focus new windows themselves
// (i3, openbox) are left to it, since their answer to an activation request
// may differ (i3 ends a full-screen window's full screen for it); those
// that keep the focus on a focused full-screen game (KWin, Mutter) are
// asked. The timer's id lies outside the range programs use.
constexpr std::uintptr_t kActivationTimer = 0x7FFF0001;
constexpr UINT kActivationDelayMs = 200;

struct MouseButton {
  unsigned int button;
  unsigned int mask;
  UINT down;
  UINT up;
};
constexpr MouseButton kMouseButtons[] = {
    {Button1, Button1Mask, WM_LBUTTONDOWN, WM_LBUTTONUP},
    {Button2, Button2Mask, WM_MBUTTONDOWN, WM_MBUTTONUP},
    {Button3, Button3Mask, WM_RBUTTONDOWN, WM_RBUTTONUP},
};

struct KeyStateBit {
  unsigned int mask;
  WPARAM key;
};
constexpr KeyStateBit kKeyStateBits[] = {
    {Button1Mask, MK_LBUTTON}, {Button2Mask, MK_MBUTTON}, {Button3Mask, MK_RBUTTON},
    {ShiftMask, MK_SHIFT},     {ControlMask, MK_CONTROL},
};

// MK_* bits for an X modifier and button state.
WPARAM KeyState(unsigned int state) {
  WPARAM keys = 0;
  for (const KeyStateBit& bit : kKeyStateBits) {
    if ((state & bit.mask) != 0) {
      keys |= bit.key;
    }
  }
  return keys;
}

// X refuses empty windows.
RECT NonEmpty(const RECT& rect) {
  return {rect.left, rect.top, std::max(rect.right, rect.left + 1), std::max(rect.bottom, rect.top + 1)};
}

}  // namespace

std::unique_ptr<X11Window> X11Window::Create(X11Display& display, const RECT& rect, const WindowStyle& style,
                                             std::string_view title, WindowProc proc, std::string_view className,
                                             X11ImageUpload::Transport transport) {
  const XWindowId window = display.CreateTopLevel(NonEmpty(rect), style.translucent, style.unmanaged, kEvents);
  std::unique_ptr<X11Window> created(new X11Window(display, window, rect, style.translucent, transport));
  X11Window* self = created.get();
  // The procedure lives in the registry, not in the window, so a procedure
  // destroying its own window keeps running safely.
  const bool isRegistered =
      RegisterWindow(self->hwnd_, [self, proc = std::move(proc)](HWND hwnd, UINT message, WPARAM wParam,
                                                                  LPARAM lParam) {
        if (message == WM_PAINT) {
          self->isPaintPosted_ = false;
        } else if (message == WM_TIMER && wParam == kActivationTimer) {
          self->OnActivationDue();
          return LRESULT{0};
        }
        return proc(hwnd, message, wParam, lParam);
      });
  if (!isRegistered) {
    return nullptr;
  }
  display.Add(*self);
  self->isFixedSize_ = style.fixedSize;
  self->isManaged_ = !style.unmanaged;
  self->takesFocus_ = !style.noActivate;
  self->SetStyleProperties(style);
  self->SetClass(className);
  self->SetTitle(title);
  self->CreateInputContext();
  return created;
}

X11Window::X11Window(X11Display& display, XWindowId window, const RECT& rect, bool isTranslucent,
                     X11ImageUpload::Transport transport)
    : display_(display),
      connection_(display.Connection()),
      window_(window),
      hwnd_(window),
      gc_(XCreateGC(display.Connection(), window, 0, nullptr)),
      isTranslucent_(isTranslucent),
      rect_(rect),
      requestedPosition_{rect.left, rect.top},
      upload_(std::make_unique<X11ImageUpload>(connection_, window_, gc_, display.DepthOf(isTranslucent), transport)) {}

X11Window::~X11Window() {
  display_.Remove(*this);
  DestroyWindow(hwnd_);
  if (inputContext_ != nullptr) {
    display_.Retire(std::move(inputContext_));
  }
  upload_.reset();
  XFreeGC(connection_, gc_);
  if (cursorHandle_ != None) {
    XFreeCursor(connection_, cursorHandle_);
  }
  XDestroyWindow(connection_, window_);
  display_.Flush();
}

void X11Window::SetStyleProperties(const WindowStyle& style) {
  Atom deleteWindow = display_.AtomOf("WM_DELETE_WINDOW");
  XSetWMProtocols(connection_, window_, &deleteWindow, 1);

  SetSizeHints(rect_);

  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = style.noActivate ? False : True;
  hints.initial_state = NormalState;
  XSetWMHints(connection_, window_, &hints);

  if (style.popup) {
    const long motifHints[kMotifHintCount] = {kMotifDecorationsFlag, 0, 0, 0, 0};
    const Atom motif = display_.AtomOf("_MOTIF_WM_HINTS");
    XChangeProperty(connection_, window_, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), kMotifHintCount);
  }
  // A utility window rather than a dock: docks are pinned to every desktop
  // and may be placed by the window manager, while ours move where we say.
  SetAtoms("_NET_WM_WINDOW_TYPE",
           {display_.AtomOf(style.toolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL")});
  std::vector<Atom> states;
  if (style.toolWindow) {
    states.push_back(display_.AtomOf("_NET_WM_STATE_SKIP_TASKBAR"));
    states.push_back(display_.AtomOf("_NET_WM_STATE_SKIP_PAGER"));
  }
  if (style.topMost) {
    states.push_back(display_.AtomOf("_NET_WM_STATE_ABOVE"));
  }
  SetAtoms("_NET_WM_STATE", states);
  if (style.owner != 0) {
    SetOwner(style.owner);
  }
  if (style.overlay && display_.IsUnderGamescope()) {
    // Gamescope composites only its own choice of windows over a game: this one.
    const long isOverlay = 1;
    XChangeProperty(connection_, window_, display_.AtomOf("GAMESCOPE_EXTERNAL_OVERLAY"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&isOverlay), 1);
  }
  if (style.noActivate) {
    // A user time of 0 tells the window manager not to focus the window on map.
    const long userTime = 0;
    XChangeProperty(connection_, window_, display_.AtomOf("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&userTime), 1);
  }
}

void X11Window::SetSizeHints(const RECT& rect) {
  // Asks the window manager to keep the position and size we chose.
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = rect.left;
  hints.y = rect.top;
  hints.width = std::max(rect.Width(), 1);
  hints.height = std::max(rect.Height(), 1);
  if (isFixedSize_) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  XSetWMNormalHints(connection_, window_, &hints);
}

void X11Window::SetAtoms(const char* property, const std::vector<XAtom>& values) {
  XChangeProperty(connection_, window_, display_.AtomOf(property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

void X11Window::SetClass(std::string_view className) {
  std::string name(className);
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(connection_, window_, &hint);
}

void X11Window::DropInputContext(bool isMethodGone) {
  if (inputContext_ == nullptr) {
    return;
  }
  // Retired first: ending the composition may make the procedure destroy this window.
  X11InputContext& context = *inputContext_;
  display_.Retire(std::move(inputContext_));
  if (isMethodGone) {
    context.Abandon();
  } else {
    context.Preedit().Cancel();
  }
}

void X11Window::CreateInputContext() {
  inputContext_ = X11InputContext::Create(display_, window_);
  if (inputContext_ != nullptr && hasFocus_) {
    inputContext_->SetFocus(true);
  }
}

void X11Window::Show(int command) {
  switch (command) {
    case SW_HIDE:
      XWithdrawWindow(connection_, window_, DefaultScreen(connection_));
      ReleaseSharedMemory();
      break;
    case SW_MINIMIZE:
      XIconifyWindow(connection_, window_, DefaultScreen(connection_));
      break;
    default:
      XMapWindow(connection_, window_);
      if (isManaged_ && takesFocus_ && command != SW_SHOWNOACTIVATE) {
        if (isMapped_) {
          OnActivationDue();
        } else {
          isActivationPending_ = true;
        }
      }
      break;
  }
  display_.Flush();
}

void X11Window::Activate() {
  RequestActivation(connection_, window_);
  display_.Flush();
}

void X11Window::OnActivationDue() {
  KillTimer(hwnd_, kActivationTimer);
  if (isMapped_ && !hasFocus_) {
    Activate();
  }
}

void X11Window::SetOwner(HWND owner) {
  if (owner != 0) {
    XSetTransientForHint(connection_, window_, static_cast<::Window>(owner));
  } else {
    XDeleteProperty(connection_, window_, XA_WM_TRANSIENT_FOR);
  }
  display_.Flush();
}

void X11Window::Move(const RECT& rect) {
  requestedPosition_ = {rect.left, rect.top};
  const RECT size = NonEmpty(rect);
  // Said first: a window manager may refuse a size outside the hints, and
  // tiling ones place a window where its hints say.
  if (isManaged_) {
    SetSizeHints(size);
  }
  XMoveResizeWindow(connection_, window_, size.left, size.top, static_cast<unsigned int>(size.Width()),
                    static_cast<unsigned int>(size.Height()));
  display_.Flush();
}

void X11Window::Resize(SIZE size) {
  if (isManaged_) {
    const POINT corner = requestedPosition_;
    SetSizeHints({corner.x, corner.y, corner.x + std::max(size.cx, 1), corner.y + std::max(size.cy, 1)});
  }
  XResizeWindow(connection_, window_, static_cast<unsigned int>(std::max(size.cx, 1)),
                static_cast<unsigned int>(std::max(size.cy, 1)));
  display_.Flush();
}

void X11Window::Raise() {
  XRaiseWindow(connection_, window_);
  display_.Flush();
}

void X11Window::SetTitle(std::string_view title) {
  std::string text(title);
  XChangeProperty(connection_, window_, display_.AtomOf("_NET_WM_NAME"), display_.AtomOf("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  // The legacy name, for clients that do not read the one above.
  char* list[] = {text.data()};
  XTextProperty property{};
  if (Xutf8TextListToTextProperty(connection_, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(connection_, window_, &property);
    XFree(property.value);
  }
  display_.Flush();
}

void X11Window::SetCursor(PointerShape shape) {
  if (shape == cursor_) {
    return;
  }
  cursor_ = shape;
  if (cursorHandle_ != None) {
    XFreeCursor(connection_, cursorHandle_);
    cursorHandle_ = None;
  }
  if (shape == PointerShape::kHand) {
    cursorHandle_ = XCreateFontCursor(connection_, XC_hand2);
  }
  XDefineCursor(connection_, window_, cursorHandle_);
  display_.Flush();
}

void X11Window::SetIcons(const std::vector<IconPicture>& icons) {
  // The property is a list of width, height and pixels, in longs.
  std::vector<long> data;
  for (const IconPicture& icon : icons) {
    data.push_back(icon.width);
    data.push_back(icon.height);
    data.insert(data.end(), icon.argb.begin(), icon.argb.end());
  }
  XChangeProperty(connection_, window_, display_.AtomOf("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  display_.Flush();
}

void X11Window::PutImage(const unsigned char* pixels, int stride, std::span<const RECT> areas) {
  // The server keeps nothing drawn on an unmapped window: its mapping
  // exposes it, and the exposure is answered from the picture.
  if (!isMapped_) {
    return;
  }
  lastPut_.assign(areas.begin(), areas.end());
  lastPutRequest_ = NextRequest(connection_);
  upload_->Put(pixels, stride, areas);
  display_.Flush();
}

RECT X11Window::TakeExposedArea() { return std::exchange(exposed_, RECT{}); }

bool X11Window::NeedsShape() const {
  return isTranslucent_ && display_.HasArgbVisual() && display_.HasShape();
}

void X11Window::UpdateShape(const unsigned char* pixels, int stride, SIZE size, std::span<const RECT> areas) {
  if (!NeedsShape()) {
    return;
  }
  const bool isWhole = shape_.Size() != size;  // the first read, or a new size: the whole picture
  std::vector<RECT> changed;
  for (const RECT& area : areas) {
    if (shape_.Update(pixels, stride, size, area)) {
      changed.push_back(area);
    }
  }
  if (isWhole && !changed.empty()) {
    ApplyShape();
  } else if (!changed.empty()) {
    ApplyShape(changed);
  }
}

void X11Window::ApplyShape() {
  CombineShape(shape_.Rectangles(), ShapeSet, YXBanded);
  display_.Flush();
}

void X11Window::ApplyShape(const std::vector<RECT>& areas) {
  // Only `areas` changed: what shows there now is added before what no
  // longer shows is taken away, so no pixel that stays is ever uncovered.
  // One request each, as every change of the cut makes the server work out
  // again what shows of the windows below.
  std::vector<RECT> shown;
  std::vector<RECT> hidden;
  for (const RECT& area : areas) {
    const std::vector<RECT> shownHere = shape_.Rectangles(area, AlphaShape::Pixels::kShown);
    const std::vector<RECT> hiddenHere = shape_.Rectangles(area, AlphaShape::Pixels::kHidden);
    shown.insert(shown.end(), shownHere.begin(), shownHere.end());
    hidden.insert(hidden.end(), hiddenHere.begin(), hiddenHere.end());
  }
  // Bands of several areas may interleave: the server sorts them.
  CombineShape(shown, ShapeUnion, Unsorted);
  CombineShape(hidden, ShapeSubtract, Unsorted);
}

void X11Window::CombineShape(const std::vector<RECT>& rects, int operation, int ordering) {
  std::vector<XRectangle> rectangles;
  for (const RECT& rect : rects) {
    rectangles.push_back({static_cast<short>(rect.left), static_cast<short>(rect.top),
                          static_cast<unsigned short>(rect.Width()), static_cast<unsigned short>(rect.Height())});
  }
  for (const int kind : {ShapeBounding, ShapeInput}) {
    XShapeCombineRectangles(connection_, window_, kind, 0, 0, rectangles.data(), static_cast<int>(rectangles.size()),
                            operation, ordering);
  }
}

RECT X11Window::WindowRect() const {
  const std::optional<RootPlacement> placement = PlacementOf(connection_, window_);
  display_.Flush();
  return placement ? placement->rect : RECT{};
}

RECT X11Window::ClientRect() const {
  const RECT rect = WindowRect();
  return {0, 0, rect.Width(), rect.Height()};
}

void X11Window::HandleEvent(const _XEvent& event) {
  switch (event.type) {
    case MotionNotify:
      OnMotion(event);
      break;
    case ButtonPress:
    case ButtonRelease:
      OnButton(event, event.type == ButtonPress);
      break;
    case LeaveNotify:
      OnLeave(event);
      break;
    case KeyPress:
    case KeyRelease:
      OnKey(event, event.type == KeyPress);
      break;
    case FocusIn:
    case FocusOut:
      OnFocus(event, event.type == FocusIn);
      break;
    case ConfigureNotify:
      OnConfigure();
      break;
    case MapNotify:
    case UnmapNotify:
      OnMapped(event.type == MapNotify);
      break;
    case ClientMessage:
      OnClientMessage(event);
      break;
    case Expose:
      if (!IsPutSince(event)) {
        OnExpose({event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                  event.xexpose.y + event.xexpose.height});
      }
      break;
    default:
      break;
  }
}

void X11Window::OnMotion(const _XEvent& event) {
  const XMotionEvent& motion = event.xmotion;
  pointerPosition_ = {motion.x_root, motion.y_root};
  SyncModifiers(motion.state);
  Send(WM_MOUSEMOVE, KeyState(motion.state), MAKELPARAM(motion.x, motion.y));
}

void X11Window::OnButton(const _XEvent& buttonEvent, bool isPress) {
  const XButtonEvent& event = buttonEvent.xbutton;
  pointerPosition_ = {event.x_root, event.y_root};
  SyncModifiers(event.state);
  if (event.button == Button4 || event.button == Button5) {
    if (isPress) {
      const int delta = event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
      const WPARAM wParam = KeyState(event.state) | (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16);
      // As on Windows, the wheel reports the pointer in root coordinates.
      Send(WM_MOUSEWHEEL, wParam, MAKELPARAM(event.x_root, event.y_root));
    }
    return;
  }
  for (const MouseButton& button : kMouseButtons) {
    if (button.button == event.button) {
      // The state X reports is the one before the event; messages carry the one after.
      const unsigned int state = isPress ? event.state | button.mask : event.state & ~button.mask;
      Send(isPress ? button.down : button.up, KeyState(state), MAKELPARAM(event.x, event.y));
      return;
    }
  }
}

void X11Window::OnLeave(const _XEvent& event) {
  if (event.xcrossing.mode == NotifyNormal) {
    Send(WM_MOUSELEAVE, 0, 0);
  }
}

void X11Window::OnKey(const _XEvent& event, bool isPress) {
  if (event.xkey.keycode == 0) {
    // Text the input method commits, with no key behind it.
    if (isPress && inputContext_ != nullptr) {
      Type(inputContext_->LookupText(event), WM_CHAR, 1);
    }
    return;
  }
  KeyboardState& keyboard = display_.Keyboard();
  SyncModifiers(event.xkey.state);
  const KeyDescription key = Describe(event);
  const bool wasDown = keyboard.Apply(key, isPress);
  if (key.virtualKey == VK_CAPITAL || key.virtualKey == VK_NUMLOCK || key.virtualKey == VK_SCROLL) {
    display_.RefreshLocks();
  }
  const UINT message = keyboard.MessageFor(key, isPress);
  const LPARAM lParam = KeyMessageLParam(key, {isPress, wasDown, keyboard.IsDown(VK_MENU)});
  // Looked up first: the input context may be gone once the key message is handled.
  const std::wstring typed = isPress && inputContext_ != nullptr ? inputContext_->LookupText(event) : L"";
  if (key.virtualKey != 0 && !Send(message, key.virtualKey, lParam)) {
    return;
  }
  Type(typed, message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, lParam);
}

void X11Window::SyncModifiers(unsigned int state) {
  display_.Keyboard().SyncModifiers((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

KeyDescription X11Window::Describe(const _XEvent& event) const {
  XKeyEvent key = event.xkey;
  KeySym typed = NoSymbol;
  XLookupString(&key, nullptr, 0, &typed, nullptr);
  return DescribeKey(XLookupKeysym(&key, 0), typed, key.keycode);
}

void X11Window::Type(const std::wstring& text, UINT message, LPARAM lParam) {
  if (text.empty() || (inputContext_ != nullptr && inputContext_->Preedit().Commit(text))) {
    return;
  }
  for (const wchar_t character : text) {
    if (!Send(message, static_cast<WPARAM>(character), lParam)) {
      return;
    }
  }
}

void X11Window::OnFocus(const _XEvent& focusEvent, bool isIn) {
  const XFocusChangeEvent& event = focusEvent.xfocus;
  // Keyboard grabs and focus that merely follows the pointer are not focus changes.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer) {
    return;
  }
  hasFocus_ = isIn;
  if (inputContext_ != nullptr) {
    inputContext_->SetFocus(isIn);
  }
  if (isIn) {
    // Keys may have changed while another client had the focus.
    display_.RefreshLocks();
    // As on Windows, the window learns that its input context is active
    // before it gets the focus, and may turn the composition window off.
    if (!Send(WM_IME_SETCONTEXT, 1, ISC_SHOWUICOMPOSITIONWINDOW)) {
      return;
    }
  }
  Send(isIn ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

void X11Window::OnConfigure() {
  // Asked rather than read from the event: once the window manager has
  // framed the window, the event's position is relative to the frame.
  const RECT previous = rect_;
  rect_ = WindowRect();
  if ((rect_.Width() != previous.Width() || rect_.Height() != previous.Height()) &&
      !Send(WM_SIZE, 0, MAKELPARAM(rect_.Width(), rect_.Height()))) {
    return;
  }
  if (rect_.left == previous.left && rect_.top == previous.top) {
    return;
  }
  const POINT position{rect_.left, rect_.top};
  if (position != requestedPosition_) {
    // Moved by someone else: the user dragging it through the window
    // manager. Where the user puts a shown window is where it stays.
    if (isMapped_) {
      requestedPosition_ = position;
    }
    RECT moving = rect_;
    if (!Send(WM_MOVING, 0, reinterpret_cast<LPARAM>(&moving))) {
      return;
    }
  }
  Send(WM_MOVE, 0, MAKELPARAM(position.x, position.y));
}

void X11Window::OnMapped(bool isMapped) {
  isMapped_ = isMapped;
  if (!isMapped) {
    ReleaseSharedMemory();  // minimised, or withdrawn by someone else
  }
  if (isMapped && isManaged_) {
    KeepRequestedPosition();
  }
  if (isMapped && std::exchange(isActivationPending_, false)) {
    SetTimer(hwnd_, kActivationTimer, kActivationDelayMs);
  }
  WindowRegistry::Instance().SetVisible(hwnd_, isMapped);
  Send(WM_SHOWWINDOW, isMapped ? 1 : 0, 0);
}

void X11Window::KeepRequestedPosition() {
  const RECT rect = WindowRect();
  if (!rect.IsEmpty() && POINT{rect.left, rect.top} != requestedPosition_) {
    XMoveWindow(connection_, window_, requestedPosition_.x, requestedPosition_.y);
    display_.Flush();
  }
}

void X11Window::OnClientMessage(const _XEvent& clientEvent) {
  const XClientMessageEvent& event = clientEvent.xclient;
  if (event.message_type == display_.AtomOf("WM_PROTOCOLS") && event.format == 32 &&
      static_cast<XAtom>(event.data.l[0]) == display_.AtomOf("WM_DELETE_WINDOW")) {
    Send(WM_CLOSE, 0, 0);
  }
}

bool X11Window::IsPutSince(const _XEvent& exposure) const {
  // A shape grown by a repaint exposes what the repaint then puts there:
  // the server reported the exposure before it read the put.
  const XExposeEvent& event = exposure.xexpose;
  const RECT area{event.x, event.y, event.x + event.width, event.y + event.height};
  return event.serial < lastPutRequest_ &&
         std::any_of(lastPut_.begin(), lastPut_.end(), [&](const RECT& put) { return Intersect(put, area) == area; });
}

void X11Window::OnExpose(const RECT& area) {
  exposed_ = Union(exposed_, area);
  // One WM_PAINT for all the exposures of a turn, handled after them.
  if (!isPaintPosted_) {
    isPaintPosted_ = PostMessage(hwnd_, WM_PAINT, 0, 0);
  }
}

bool X11Window::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  X11Display& display = display_;
  MessageLoop::Deliver(hwnd, message, wParam, lParam);
  return display.Find(hwnd) != nullptr;
}

}  // namespace os
