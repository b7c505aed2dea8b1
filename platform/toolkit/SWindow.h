#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "AttributeTable.h"
#include "EventArgs.h"
#include "Geometry.h"
#include "ISkinObj.h"
#include "Layout.h"
#include "TextStyle.h"
#include "WindowTypes.h"

namespace toolkit {

class IWindowHost;

// The toolkit's plain window: a node of a host window's tree with a
// rectangle, a background (colour and skin), a text, a state (hover,
// pressed, disabled, checked) and children that it lays out freely or in a
// box. Every control derives from it.
//
//   auto* title = root->FindChildByName("title");
//   title->SetAttribute("class", "time_font_15_open");  // re-styled, re-laid out, repainted
//   title->SetWindowText(L"00:12:00");
//
// Parents own their children. Pointers handed out stay valid until the
// window or an ancestor is destroyed. Loop thread only.
class SWindow {
 public:
  static constexpr std::string_view kClassName = "window";

  SWindow();
  virtual ~SWindow();
  SWindow(const SWindow&) = delete;
  SWindow& operator=(const SWindow&) = delete;

  // Whether the window answers to a layout tag or class name ("window" for all).
  virtual bool IsClass(std::string_view className) const { return className == kClassName; }

  // Names and ids. A name in the application's named-id table gives the id.
  const std::string& GetName() const { return name_; }
  int GetID() const { return id_; }

  // Applies an attribute at run time: the window re-styles, lays the tree
  // out again when sizes may have changed and repaints. False (and nothing
  // changes) when the attribute is unknown or its value refused.
  bool SetAttribute(std::string_view name, std::string_view value);
  bool SetAttribute(std::wstring_view name, std::wstring_view value);
  // Applies a layout element: its attributes ("class" first, so the others
  // override it), its inner text as the window text, then its children.
  void InitFromXml(const pugi::xml_node& node);
  // Creates a child for each element below `node`; unknown tags are skipped
  // and logged. Controls that build their own children extend it.
  virtual void CreateChildren(const pugi::xml_node& node);

  // The tree.
  SWindow* GetParent() const { return parent_; }
  IWindowHost* GetHost() const { return host_; }
  // Adds `child` as the last child and returns it.
  SWindow* InsertChild(std::unique_ptr<SWindow> child);
  void DestroyChildren();
  const std::vector<std::unique_ptr<SWindow>>& Children() const { return children_; }
  // Depth-first search below this window; nullptr when none matches.
  SWindow* FindChildByName(std::string_view name) const;
  SWindow* FindChildByID(int id) const;
  template <typename Control>
  Control* FindChildByName2(std::string_view name) const {
    return dynamic_cast<Control*>(FindChildByName(name));
  }
  // Called by the host for its root.
  void AttachHost(IWindowHost* host);

  // Text and state.
  const std::wstring& GetWindowText() const { return text_; }
  void SetWindowText(std::wstring text);
  // Hidden windows keep their place unless "keepSpace" is false.
  void SetVisible(bool visible);
  // Whether this window (and, with `checkParents`, every ancestor) is visible.
  bool IsVisible(bool checkParents = false) const;
  bool TakesSpace() const { return isVisible_ || keepsSpace_; }
  void EnableWindow(bool enable);
  bool IsDisabled(bool checkParents = false) const;
  void SetCheck(bool checked);
  bool IsChecked() const { return isChecked_; }
  const std::wstring& GetToolTipText() const { return tip_; }
  bool HasHandCursor() const { return hasHandCursor_; }
  std::uint8_t GetAlpha() const { return alpha_; }
  const ISkinObj* GetSkin() const { return skin_.get(); }
  const TextStyle& GetTextStyle() const { return textStyle_; }

  // Geometry, in host coordinates.
  const os::RECT& GetWindowRect() const { return rect_; }
  os::RECT GetClientRect() const { return Deflate(rect_, padding_); }
  const LayoutParams& GetLayoutParams() const { return layout_; }
  // The size this window asks its parent for, padding included.
  os::SIZE GetDesiredSize();
  // Places the window and lays its children out inside it.
  void Move(const os::RECT& rect);
  void RequestRelayout();
  void Invalidate();

  // Events: subscribers of the event's id first, then the host's event map.
  using EventHandler = std::function<bool(EventArgs&)>;
  int SubscribeEvent(int eventId, EventHandler handler);
  void UnsubscribeEvent(int subscription);
  void FireEvent(EventArgs& event);
  void FireCommand();

  // Painting: this window and its children, clipped to `dirty`.
  void Paint(cairo_t* cr, const os::RECT& dirty);

  // Input, as the host routes it (host coordinates).
  // The deepest visible window under `point` that takes the pointer, or
  // nullptr. Windows marked "msgTransparent" (labels, pictures) let it
  // through to what lies below.
  SWindow* HitTest(os::POINT point);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnLButtonDown(os::POINT point, os::WPARAM keys);
  virtual void OnLButtonUp(os::POINT point, os::WPARAM keys);
  virtual void OnMouseMove(os::POINT point, os::WPARAM keys);
  // True when the window used the wheel.
  virtual bool OnMouseWheel(os::POINT point, int delta);
  // A click: the button went up over the window that took the press.
  virtual void OnClick();
  // A timer set through the host fired.
  virtual void OnTimer(std::uintptr_t) {}
  // True for windows that drag their host window (captions).
  virtual bool DragsHost() const { return false; }
  // The pointer entered the window (or moved over it after a press
  // elsewhere): set the host's pointer shape. The base sets the hand or the
  // arrow as the "cursor" attribute says.
  virtual void OnSetCursor();

  // Raw messages. The host offers a window its own messages before the
  // toolkit's default handling: mouse messages (move, buttons, wheel,
  // leave) to the window under the pointer or holding the capture; key,
  // character, WM_SYS* and WM_IME_* messages and the host's WM_SETFOCUS /
  // WM_KILLFOCUS to the focused window; WM_CAPTURECHANGED and WM_CANCELMODE
  // to the capture window. A window that handles a message returns true
  // with `result`; the default then does not run. Mouse positions are host
  // client coordinates, except the wheel's (root coordinates).
  virtual bool ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result);
  // Sends a message to this window now; its result, 0 when unhandled.
  os::LRESULT SSendMessage(os::UINT message, os::WPARAM wParam = 0, os::LPARAM lParam = 0);

  // Keyboard focus and pointer capture within the host; nothing without a host.
  void SetFocus();
  void KillFocus();
  bool IsFocused() const;
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;
  // Focus notices from the host.
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}

  // Life-cycle notices. OnCreate: the window is in the tree of a host that
  // has its window (Handle() is valid); once. OnDestroy: the host window or
  // this window is going; once, after OnCreate. OnSize: the window was placed
  // at a new rectangle (size or place). OnShowWindow: the window's
  // visibility, or an ancestor's, or the host window's, changed; `isShown`
  // is whether it is visible together with its parents and the host.
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  virtual void OnSize(os::SIZE) {}
  virtual void OnShowWindow(bool) {}
  // The host draws at a new scale (percent; layout sizes stay as they are).
  virtual void OnScaleChanged(int) {}
  // Called by the host (and the tree) for this window and its subtree.
  void NotifyCreate();
  void NotifyDestroy();
  void NotifyShow();
  void NotifyScale(int scale);

  // An attribute's current value, for the attributes that can be read back.
  std::optional<std::string> GetAttribute(std::string_view name) const { return attributes_.Get(name); }

 protected:
  // The skin state drawn for the current hover, press, disable and check state.
  virtual int SkinState() const;
  // Draws this window's own content; the base draws background colour, skin and text.
  virtual void OnPaint(cairo_t* cr);
  // The content size without padding; the base measures the children, or the text.
  virtual os::SIZE MeasureContent();
  // Lays the children out inside the client rectangle.
  virtual void LayoutChildren();
  void DrawBackground(cairo_t* cr) const;
  void DrawText(cairo_t* cr, const os::RECT& box, int state) const;
  // The text's size as this window wraps it, at its host's scale.
  os::SIZE MeasureText() const;
  // The scale the host draws at; 100 % without a host.
  ScreenScale HostScale() const;
  // An attribute setter that looks a skin up in the pool; an unknown name is
  // refused, an empty one clears the skin.
  static AttributeTable::Setter SkinSetter(std::shared_ptr<const ISkinObj>& target);
  void SetMsgTransparent(bool isTransparent) { isMsgTransparent_ = isTransparent; }
  // Applies a style class of the application; false when there is none.
  bool ApplyClass(std::string_view className);

  AttributeTable attributes_;

 private:
  void RegisterAttributes();
  void RegisterLayoutAttributes();
  void RegisterLookAttributes();
  void RegisterStateAttributes();
  // Applies a value; whether it was applied.
  bool Apply(std::string_view name, std::string_view value);
  std::vector<LayoutItem> SpaceTakingChildren(std::vector<SWindow*>* windows);
  void SetHovered(bool hovered);
  void SetPressed(bool pressed);

  std::string name_;
  int id_ = 0;
  SWindow* parent_ = nullptr;
  IWindowHost* host_ = nullptr;
  std::vector<std::unique_ptr<SWindow>> children_;

  std::wstring text_;
  std::wstring tip_;
  bool isVisible_ = true;
  bool keepsSpace_ = true;
  bool isDisabled_ = false;
  bool isChecked_ = false;
  bool isHovered_ = false;
  bool isPressed_ = false;
  bool hasHandCursor_ = false;
  bool isMsgTransparent_ = false;
  bool isCreated_ = false;

  LayoutParams layout_;
  BoxKind box_ = BoxKind::kNone;
  int gap_ = 0;
  Edges padding_;
  os::RECT rect_;

  std::shared_ptr<const ISkinObj> skin_;
  std::optional<Color> background_;
  std::uint8_t alpha_ = 255;
  TextStyle textStyle_;
  // The text's last measure and what it was measured with.
  struct MeasuredText {
    std::wstring text;
    Font font;
    int wrapWidth;
    ScreenScale scale;
    os::SIZE size;
  };
  mutable std::optional<MeasuredText> measuredText_;

  struct Subscription {
    int id;
    int eventId;
    EventHandler handler;
  };
  std::vector<Subscription> subscriptions_;
  int nextSubscription_ = 1;
};

}  // namespace toolkit
