#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AttributeTable.h"
#include "HostCanvas.h"
#include "IToolTip.h"
#include "IWindowHost.h"
#include "SWindow.h"
#include "WindowTypes.h"
#include "X11Window.h"

namespace toolkit {

// A top-level window whose content is a window tree made from a layout
// resource. The layout's root element holds the host's own attributes
// ("title", "name", "width", "height" — "content" sizes the window from its
// tree —, "translucent", "toolWindow", "wheelToHover", "unmanaged" for
// windows the window manager must leave alone, like menus and overlays,
// "overlay" for a window drawn over full-screen games (gamescope's overlay),
// "icon" for the window's icon resource) and one child, the root window of
// the tree. Translucent windows are cut to what they draw
// (os::X11Window::UpdateShape); managed ones keep the size
// the program gives them.
//
// Sizes of the tree, of the window (Create, SetWindowSize) and the points
// of mouse messages are layout pixels; the window draws them at the
// application's scale (SApplication::GetScale), follows its changes (then
// sending itself WM_DPICHANGED) and lies on the screen in screen pixels
// (SetWindowPos, SetWindowRect, GetWindowRect, GetClientSize). The wheel's
// point is the root's.
//
//   class Bar : public SHostWnd {
//    public:
//     Bar() : SHostWnd("LAYOUT:xml_bar") { MapCommand("btn_logo", [this] { OnLogo(); }); }
//    protected:
//     bool ProcessWindowMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override;
//   };
//   Bar bar;
//   bar.Create(0, 0, os::WS_EX_TOPMOST, 0, 0, 0, 0);
//
// Pointer input goes to the window under the pointer (hover, press, click,
// wheel, tooltips); pressing a caption drags the window. Windows see the
// raw messages first (SWindow::ProcessSwndMessage): pointer messages at the
// window under the pointer or the capture, keys and input-method messages
// at the focused window. Painting happens once per loop turn for what
// changed; windows may also draw at once (GetRenderTarget).
// Loop thread only; the application must exist.
class SHostWnd : public IWindowHost {
 public:
  explicit SHostWnd(std::string layoutReference);
  ~SHostWnd() override;
  SHostWnd(const SHostWnd&) = delete;
  SHostWnd& operator=(const SHostWnd&) = delete;

  // Makes the window (hidden) from the layout (or the tree InitFromXml built), at x, y with the size given
  // or, when cx or cy is 0, the layout's. 0 when the layout cannot be
  // loaded or the window made; the reason is logged.
  os::HWND Create(os::HWND owner, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy);
  // Replaces the tree (and the host attributes) with those of a layout text.
  bool InitFromXml(const pugi::xml_node& layout);

  os::HWND Handle() const override { return hwnd_; }
  SWindow* GetRoot() const { return root_.get(); }
  SWindow* FindChildByName(std::string_view name) const;
  template <typename Control>
  Control* FindChildByName2(std::string_view name) const {
    return dynamic_cast<Control*>(FindChildByName(name));
  }

  bool ShowWindow(int command);
  // The window's title, as the layout's "title" gives it at first.
  void SetTitle(std::string_view title);
  bool IsWindowVisible() const;
  // Removes the window from the screen and destroys its tree.
  void DestroyWindow();
  // Moves the window without changing its size; false without a window.
  bool SetWindowPos(int x, int y);
  // In screen pixels.
  bool SetWindowRect(const os::RECT& rect);
  // Resizes without moving (layout pixels); the tree is laid out for the new size at once.
  bool SetWindowSize(os::SIZE size);
  // Puts the window above its siblings: unmanaged windows ("unmanaged")
  // have no window manager to keep them there.
  void BringWindowToTop();
  // The window it stays above (0: none), as at Create.
  void SetOwner(os::HWND owner);
  // In root coordinates; empty without a window.
  os::RECT GetWindowRect() const override;
  // In screen pixels.
  os::SIZE GetClientSize() const { return canvas_.ScreenSize(); }
  // The scale the window draws at.
  ScreenScale GetScale() const override;
  // Centres the window on the work area of its monitor.
  void CenterWindow();
  bool SetTimer(std::uintptr_t id, unsigned int milliseconds);
  bool SetCoalescableTimer(std::uintptr_t id, unsigned int milliseconds, unsigned int toleranceMs);
  bool KillTimer(std::uintptr_t id);

  // The event map: `handler` runs for events of `eventId` from windows named
  // `name` that no subscriber handled.
  void MapEvent(std::string name, int eventId, SWindow::EventHandler handler);
  void MapCommand(std::string name, std::function<void()> handler);

  // The picture as last painted (for tests and screenshots).
  const HostCanvas& Canvas() const { return canvas_; }
  // Lays out and paints what is pending now rather than on the next turn.
  void UpdateNow();

  // IWindowHost
  void InvalidateRect(const os::RECT& rect) override;
  void RequestRelayout() override;
  void HandleEvent(EventArgs& event) override;
  void ForgetWindow(const SWindow& window) override;
  void SetCapture(SWindow* window) override;
  void ReleaseCapture(const SWindow& window) override;
  SWindow* GetCapture() const override { return capture_; }
  void SetFocus(SWindow* window) override;
  SWindow* GetFocus() const override { return focus_; }
  std::uintptr_t SetWindowTimer(SWindow& window, unsigned int milliseconds) override;
  void KillWindowTimer(std::uintptr_t id) override;
  bool IsShown() const override { return isShown_; }

  void SetCursor(PointerCursor shape) override;
  std::unique_ptr<HostRenderTarget> GetRenderTarget(const os::RECT& rect) override;
  bool CopyCanvas(const os::RECT& rect, cairo_t* target) const override;

 protected:
  // The program's own message handling, before the toolkit's. Return true
  // (with `result`) when the message is handled.
  virtual bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result);
  // What WM_CLOSE does when the program leaves it: destroy the window.
  virtual void OnClose();

 private:
  struct HostAttributes {
    std::string title;
    std::string name;
    Extent width;
    Extent height;
    bool isTranslucent = false;
    bool isToolWindow = false;
    bool isWheelToHover = false;
    bool isUnmanaged = false;
    bool isOverlay = false;
    std::string icon;
  };
  struct MappedEvent {
    std::string name;
    int eventId;
    SWindow::EventHandler handler;
  };

  void RegisterHostAttributes();
  os::LRESULT WindowProc(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  void HandleMouse(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  void OnMouseMove(os::WPARAM keys, os::LPARAM lParam);
  void OnLButtonDown(os::WPARAM keys, os::LPARAM lParam);
  void OnLButtonUp(os::WPARAM keys, os::LPARAM lParam);
  void OnOtherButton(os::UINT message, os::WPARAM keys, os::LPARAM lParam);
  void OnMouseWheel(os::WPARAM wParam, os::LPARAM lParam);
  void OnMouseLeave();
  // The window a raw message goes to (see the class note); nullptr when none.
  SWindow* RawMessageTarget(os::UINT message) const;
  void OnShowWindow(bool isShown);
  // Moves the window with the pointer while a caption is held, telling the
  // program first (WM_MOVING), as a title-bar drag does.
  void DragTo();
  void SetHover(SWindow* window);
  void UpdateToolTip();
  // The window has a new size on the screen.
  void OnScreenSize(os::SIZE screenSize);
  void ResizeLayout(os::SIZE size);
  // Draws at the application's new scale.
  void OnScaleChanged();
  void OnTimer(std::uintptr_t id);
  void Paint();
  // Puts what the server lost of the window back from the picture.
  void OnExposed();
  // Puts `areas` of the picture on the window, and nothing else.
  void Present(std::span<const os::RECT> areas);
  // The picture is in use: it is kept for a while longer.
  void KeepPicture();
  void OnPictureTimer();
  // Gives back the picture and the window's shared memory; the window
  // paints afresh from its layout when it must show again.
  void ReleasePicture();
  bool IsMapped() const { return window_ && window_->IsMapped(); }
  void SchedulePaint();
  void FitToContent();
  void OnDestroyed();
  void SetIcons();

  std::string layoutReference_;
  AttributeTable hostAttributes_;
  HostAttributes host_;
  std::unique_ptr<SWindow> root_;
  std::unique_ptr<os::X11Window> window_;
  os::HWND hwnd_ = 0;
  HostCanvas canvas_;
  bool isLayoutPending_ = true;
  bool isPaintPosted_ = false;
  bool isPictureInUse_ = false;   // painted since the picture timer last fired
  bool isPictureTimerSet_ = false;
  SWindow* hover_ = nullptr;
  SWindow* capture_ = nullptr;
  SWindow* focus_ = nullptr;
  bool isShown_ = false;
  os::POINT pointer_;
  std::optional<os::POINT> dragStart_;  // where a caption was pressed, in client coordinates
  std::unique_ptr<IToolTip> toolTip_;
  std::vector<MappedEvent> events_;
  std::map<std::uintptr_t, SWindow*> windowTimers_;
  std::uintptr_t nextWindowTimer_;
  int scaleSubscription_ = 0;
};

}  // namespace toolkit
