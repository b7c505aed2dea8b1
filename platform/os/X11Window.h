#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AlphaShape.h"
#include "Geometry.h"
#include "WindowTypes.h"
#include "X11Display.h"
#include "X11ImageUpload.h"
#include "X11InputContext.h"
#include "X11KeyMap.h"

namespace os {

// How a top-level window presents itself to the window manager.
struct WindowStyle {
  bool popup = false;        // no window-manager decorations
  bool toolWindow = false;   // no taskbar or pager entry; typed as a utility window
  bool topMost = false;      // kept above other windows
  bool noActivate = false;   // never takes the keyboard focus
  HWND owner = 0;            // stays on top of and minimises with its owner
  bool translucent = false;  // 32-bit ARGB visual, when the server has one
  bool unmanaged = false;    // override-redirect: placed by us alone, no window manager (menus)
  bool fixedSize = false;    // the window manager keeps the size we give (tiling ones float such windows)
  bool overlay = false;      // drawn over full-screen games: under gamescope, its external overlay
};

enum class PointerShape { kArrow, kHand };

// A top-level X11 window of ours, known to the message loop under its X11 id:
// X events on it reach its window procedure as the program's messages, and
// PostMessage / SendMessage / SetTimer work on its handle.
//
//   auto window = X11Window::Create(*display, {0, 0, 300, 40}, {.popup = true}, "Bar", proc);
//   ShowWindow(window->Handle(), SW_SHOW);  // IsWindowVisible once the server mapped it
//
// Messages: WM_MOUSEMOVE and WM_[LMR]BUTTON{DOWN,UP} with MK_* state and
// client coordinates (MAKELPARAM); WM_MOUSEWHEEL (±WHEEL_DELTA, root
// coordinates); WM_MOUSELEAVE; WM_KEYDOWN/UP with the VK_* codes of
// WindowTypes.h (keys without one bring none) and Windows' lParam (scan
// code, extended, Alt, previous state and transition bits), or
// WM_SYSKEYDOWN/UP while Alt is held and for F10; WM_CHAR (WM_SYSCHAR with
// Alt) with each typed character as a whole code point and the key's lParam;
// the input method's WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (read it
// with ImmGetComposition) and WM_IME_ENDCOMPOSITION; WM_IME_SETCONTEXT and
// WM_SETFOCUS as the focus comes, WM_KILLFOCUS as it goes; WM_SIZE, WM_MOVE (root
// position of the client area) and, before it, WM_MOVING (lParam a RECT*,
// read only) for moves we did not ask for; WM_SHOWWINDOW; WM_CLOSE for the
// window manager's close request; WM_PAINT once per turn for any exposure
// (TakeExposedArea says where).
//
// Loop thread only (the thread of its display). The caller owns the window;
// destroying it sends WM_DESTROY and removes it from the screen. A window
// procedure may destroy its own window.
class X11Window {
 public:
  static constexpr std::string_view kHostClassName = "SOUIHOST";

  // `rect` in root coordinates; `title` and `className` in UTF-8 (the class
  // name is both parts of WM_CLASS). nullptr when the calling thread's loop
  // cannot take the window. The server reports its own errors later, to no one.
  // `transport` is how pictures reach the server (see PutImage).
  static std::unique_ptr<X11Window> Create(
      X11Display& display, const RECT& rect, const WindowStyle& style, std::string_view title, WindowProc proc,
      std::string_view className = kHostClassName,
      X11ImageUpload::Transport transport = X11ImageUpload::Transport::kSharedMemoryWhereOffered);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  HWND Handle() const { return hwnd_; }

  // SW_HIDE withdraws the window, SW_MINIMIZE iconifies it, anything else
  // maps it; a managed window that takes the focus is then activated
  // (Activate) unless the window manager focuses it itself soon after the
  // map, but for SW_SHOWNOACTIVATE. IsWindowVisible follows once the server
  // reports the change.
  void Show(int command);
  // Asks the window manager to give the window the focus and raise it
  // (RequestActivation); once the window is mapped.
  void Activate();
  // The window it stays above and is grouped with (WM_TRANSIENT_FOR); 0
  // for none. Managers keep a transient window above its owner also while
  // the owner is full-screen and focused.
  void SetOwner(HWND owner);
  // Moves and resizes; for decorated windows the frame's corner goes to
  // rect's top left.
  void Move(const RECT& rect);
  // Resizes in place: the window keeps its corner where it is.
  void Resize(SIZE size);
  // Puts the window on top of its siblings (unmanaged windows keep their
  // place above others this way).
  void Raise();
  void SetTitle(std::string_view title);
  void SetCursor(PointerShape shape);
  // The window's icons (_NET_WM_ICON): straight, not premultiplied, ARGB
  // pixels row by row, one picture per size.
  struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
  };
  void SetIcons(const std::vector<IconPicture>& icons);
  // Copies `areas` of a premultiplied 32-bit ARGB picture the size of the
  // window (`stride` bytes per row) onto the window, and only those: through
  // shared memory where the server offers it, in requests otherwise; not
  // at all while the window is not mapped (see TakeExposedArea).
  void PutImage(const unsigned char* pixels, int stride, std::span<const RECT> areas);
  void PutImage(const unsigned char* pixels, int stride, const RECT& area) { PutImage(pixels, stride, {&area, 1}); }
  // Gives back the shared segment pictures went through (see
  // X11ImageUpload::Release); the next large put makes a new one. An
  // unmapped (hidden or minimised) window holds none.
  void ReleaseSharedMemory() { upload_->Release(); }
  bool IsMapped() const { return isMapped_; }
  // The part of the window exposed since the last call (the bounding box of
  // the exposures; empty when none), to be put on the window again.
  RECT TakeExposedArea();
  // A translucent window whose owner calls this is cut to the pixels of
  // its picture that show (AlphaShape), for drawing and for the pointer
  // alike, whether or not a compositor runs: clicks beside them reach the
  // window below, and a compositor that stops blending (as desktops do for
  // a full-screen game) leaves no black box behind. Call with the painted
  // `areas` of the picture (of `size`, `stride` bytes per row) before
  // putting them on the window, which sends the changed cut with them; the
  // first call reads the whole picture and sends its cut at once. Opaque
  // windows stay whole.
  void UpdateShape(const unsigned char* pixels, int stride, SIZE size, std::span<const RECT> areas);
  void UpdateShape(const unsigned char* pixels, int stride, SIZE size, const RECT& area) {
    UpdateShape(pixels, stride, size, {&area, 1});
  }
  // The window's area in root coordinates (without window-manager frame),
  // and the same area relative to itself; empty when the server cannot say.
  RECT WindowRect() const;
  RECT ClientRect() const;

  // Called by X11Display for every event on this window.
  void HandleEvent(const _XEvent& event);

  // Whether the window has the keyboard focus.
  bool HasFocus() const { return hasFocus_; }
  // Where the pointer was, in root coordinates, at the last pointer event
  // on the window: unlike the client coordinates of the messages, it does
  // not depend on where the window was when the server sent the event.
  POINT LastPointerPosition() const { return pointerPosition_; }
  // The window's input context; nullptr without an input method.
  X11InputContext* InputContext() const { return inputContext_.get(); }
  // Called by X11Display as its input method changes: the old context ends
  // its composition and goes (abandoned when the method has gone), then a
  // context of the new method is made.
  void DropInputContext(bool isMethodGone);
  void CreateInputContext();

 private:
  X11Window(X11Display& display, XWindowId window, const RECT& rect, bool isTranslucent,
            X11ImageUpload::Transport transport);
  void SetStyleProperties(const WindowStyle& style);
  // Position and size as the program asks for them (and, for fixed-size
  // windows, the only size) in WM_NORMAL_HINTS, kept current as the
  // program moves the window.
  void SetSizeHints(const RECT& rect);
  bool NeedsShape() const;
  // Cuts the window to the whole of shape_, or changes only its parts in `areas`.
  void ApplyShape();
  void ApplyShape(const std::vector<RECT>& areas);
  // One Shape request (`operation` is ShapeSet, ShapeUnion...) of `rects`
  // in `ordering` (YXBanded, Unsorted) for both the drawing and the
  // pointer; not flushed.
  void CombineShape(const std::vector<RECT>& rects, int operation, int ordering);
  void SetAtoms(const char* property, const std::vector<XAtom>& values);
  void SetClass(std::string_view className);
  // Brings the UI thread's keyboard state in line with an event's modifiers.
  void SyncModifiers(unsigned int state);
  KeyDescription Describe(const _XEvent& event) const;
  // Sends `text` as `message`s, or as the composition's result while the
  // input method composes.
  void Type(const std::wstring& text, UINT message, LPARAM lParam);

  void OnButton(const _XEvent& event, bool isPress);
  void OnMotion(const _XEvent& event);
  void OnLeave(const _XEvent& event);
  void OnKey(const _XEvent& event, bool isPress);
  void OnFocus(const _XEvent& event, bool isIn);
  void OnConfigure();
  void OnMapped(bool isMapped);
  // Activates the window unless it has the focus already.
  void OnActivationDue();
  // A window manager may place a window it maps elsewhere than asked
  // (tiling ones do, for floating windows): the window goes back where the
  // program put it.
  void KeepRequestedPosition();
  void OnClientMessage(const _XEvent& event);
  void OnExpose(const RECT& area);
  // Whether an exposure the server reported is already covered by a later put.
  bool IsPutSince(const _XEvent& exposure) const;
  // Delivers to the window procedure; false when the procedure destroyed
  // this window, after which no member may be touched.
  bool Send(UINT message, WPARAM wParam, LPARAM lParam);

  X11Display& display_;
  _XDisplay* connection_;
  XWindowId window_;
  HWND hwnd_;
  _XGC* gc_;
  bool isTranslucent_;
  bool isManaged_ = true;
  bool isMapped_ = false;
  bool isFixedSize_ = false;
  bool takesFocus_ = true;
  bool isActivationPending_ = false;  // activated once the server maps it
  // The shape its picture gives it (see UpdateShape).
  AlphaShape shape_;
  PointerShape cursor_ = PointerShape::kArrow;
  unsigned long cursorHandle_ = 0;  // Xlib's Cursor; 0 is the parent's
  std::unique_ptr<X11InputContext> inputContext_;
  bool hasFocus_ = false;
  POINT pointerPosition_;
  // Where the window is, to tell moves and resizes apart, and where we last
  // asked it to be, to tell the user's moves from ours.
  RECT rect_;
  POINT requestedPosition_;
  bool isPaintPosted_ = false;
  RECT exposed_;
  std::unique_ptr<X11ImageUpload> upload_;
  // The areas of the last PutImage and the request that began it.
  std::vector<RECT> lastPut_;
  unsigned long lastPutRequest_ = 0;
};

}  // namespace os
