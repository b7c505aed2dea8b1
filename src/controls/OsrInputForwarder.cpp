#include "OsrInputForwarder.h"

#include "BrowserEventFlags.h"
#include "IWindowHost.h"
#include "SystemDesktopInput.h"
#include "TextConversion.h"

namespace controls {

namespace {

bool IsMouseMessage(os::UINT message) {
  return (message >= os::WM_MOUSEMOVE && message <= os::WM_MBUTTONUP) || message == os::WM_MOUSEWHEEL ||
         message == os::WM_MOUSELEAVE;
}

bool IsKeyMessage(os::UINT message) { return message >= os::WM_KEYDOWN && message <= os::WM_SYSCHAR; }

bool IsImeMessage(os::UINT message) {
  return message == os::WM_IME_SETCONTEXT || message == os::WM_IME_STARTCOMPOSITION ||
         message == os::WM_IME_COMPOSITION || message == os::WM_IME_ENDCOMPOSITION;
}

os::POINT PointOf(os::LPARAM lParam) { return {os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)}; }

os::POINT Minus(os::POINT a, os::POINT b) { return {a.x - b.x, a.y - b.y}; }

browser::cef_mouse_button_type_t ButtonOf(os::UINT message) {
  switch (message) {
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP:
      return browser::MBT_RIGHT;
    case os::WM_MBUTTONDOWN:
    case os::WM_MBUTTONUP:
      return browser::MBT_MIDDLE;
    default:
      return browser::MBT_LEFT;
  }
}

}  // namespace

OsrInputForwarder::OsrInputForwarder(toolkit::SWindow& control, const PopupPlacement& popup, const ViewScale& scale)
    : control_(control), popup_(popup), scale_(scale), desktop_(std::make_shared<SystemDesktopInput>()) {}

bool OsrInputForwarder::IsInputMessage(os::UINT message) {
  return IsMouseMessage(message) || IsKeyMessage(message) || IsImeMessage(message);
}

bool OsrInputForwarder::Forward(os::UINT message, os::WPARAM wParam, os::LPARAM lParam,
                                const browser::CefRefPtr<browser::CefBrowserHost>& host, bool isShown, OsrImeHandlerWin* ime) {
  if (IsImeMessage(message)) {
    // The page shows the composition; the input method's own window stays closed (result 0).
    if (host && ime != nullptr) {
      OnImeMessage(*host, *ime, message, lParam);
    }
    return true;
  }
  if (!host || !isShown) {
    return false;
  }
  if (IsMouseMessage(message)) {
    OnMouseMessage(*host, message, wParam, lParam);
  } else {
    OnKeyMessage(*host, message, wParam, lParam);
  }
  return true;
}

os::POINT OsrInputForwarder::TopLeft() const {
  return {control_.GetWindowRect().left, control_.GetWindowRect().top};
}

os::RECT OsrInputForwarder::HostRect() const {
  return control_.GetHost() != nullptr ? control_.GetHost()->GetWindowRect() : os::RECT{};
}

browser::CefMouseEvent OsrInputForwarder::MouseEvent(os::POINT point, os::WPARAM keys) const {
  return {point.x, point.y, BrowserEventFlags::ForMouse(keys, *desktop_)};
}

// ---- Pointer ----

void OsrInputForwarder::OnMouseMessage(browser::CefBrowserHost& host, os::UINT message, os::WPARAM wParam,
                                       os::LPARAM lParam) {
  if (message == os::WM_MOUSEWHEEL) {
    OnMouseWheel(host, wParam, lParam);
    return;
  }
  const os::POINT hostPoint = PointOf(lParam);
  const os::POINT point = Minus(hostPoint, TopLeft());
  const bool isMove = message == os::WM_MOUSEMOVE || message == os::WM_MOUSELEAVE;
  const bool isBroken = clicks_.IsBroken(point, desktop_->MessageTimeMs());
  if (isBroken && isMove) {
    clicks_.Reset();
  }
  switch (message) {
    case os::WM_MOUSEMOVE:
      OnMouseMove(host, hostPoint, point, wParam);
      break;
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
      OnButtonDown(host, message, point, wParam, isBroken);
      break;
    case os::WM_MOUSELEAVE:
      OnMouseLeave(host, wParam);
      break;
    default:
      OnButtonUp(host, message, point, wParam);
      break;
  }
}

void OsrInputForwarder::OnMouseMove(browser::CefBrowserHost& host, os::POINT hostPoint, os::POINT point,
                                    os::WPARAM keys) {
  isPointerOutside_ = !(control_.GetWindowRect().Contains(hostPoint) || control_.HasCapture());
  if (isShiftPress_) {
    control_.Invalidate();
    return;
  }
  // The toolkit tells a window when the pointer leaves it; nothing to request.
  isTrackingLeave_ = true;
  host.SendMouseMoveEvent(MouseEvent(popup_.Apply(point), keys), false);
}

void OsrInputForwarder::OnButtonDown(browser::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys,
                                     bool isBroken) {
  control_.SetCapture();
  control_.SetFocus();
  if ((keys & os::MK_SHIFT) != 0) {
    isShiftPress_ = true;
    return;
  }
  const browser::cef_mouse_button_type_t button = ButtonOf(message);
  const int clickCount = clicks_.Press(button, point, desktop_->MessageTimeMs(), isBroken);
  isDownOnView_ = !popup_.IsOver(point);
  host.SendMouseClickEvent(MouseEvent(popup_.Apply(point), keys), button, false, clickCount);
}

void OsrInputForwarder::OnButtonUp(browser::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys) {
  // The host holds the pointer from press to release (X's implicit grab).
  control_.ReleaseCapture();
  if (isShiftPress_) {
    isShiftPress_ = false;
    control_.Invalidate();
    return;
  }
  const os::POINT offset = popup_.Offset();
  if (isDownOnView_ && popup_.IsOver(point) && (offset.x != 0 || offset.y != 0)) {
    return;
  }
  host.SendMouseClickEvent(MouseEvent(popup_.Apply(point), keys), ButtonOf(message), true, clicks_.Count());
}

void OsrInputForwarder::OnMouseWheel(browser::CefBrowserHost& host, os::WPARAM wParam, os::LPARAM lParam) {
  // The wheel comes in root coordinates; over another window it is not ours.
  const os::POINT screenPoint = PointOf(lParam);
  const os::RECT hostRect = HostRect();
  if (!hostRect.Contains(screenPoint)) {
    return;
  }
  const os::POINT onHost = Minus(screenPoint, {hostRect.left, hostRect.top});
  const os::POINT point = Minus({scale_.ToLogical(onHost.x), scale_.ToLogical(onHost.y)}, TopLeft());
  const int delta = os::GET_WHEEL_DELTA_WPARAM(wParam);
  const browser::CefMouseEvent event = MouseEvent(popup_.Apply(point), wParam & 0xFFFF);
  if (desktop_->IsKeyDown(os::VK_SHIFT)) {
    host.SendMouseWheelEvent(event, delta, 0);
  } else {
    host.SendMouseWheelEvent(event, 0, delta);
  }
}

void OsrInputForwarder::OnMouseLeave(browser::CefBrowserHost& host, os::WPARAM keys) {
  isTrackingLeave_ = false;
  // The toolkit says "left" when the pointer leaves the control, not only the host.
  isPointerOutside_ = true;
  os::POINT cursor;
  os::POINT point;
  if (desktop_->GetCursorPos(cursor)) {
    const os::RECT hostRect = HostRect();
    point = Minus(Minus(cursor, {hostRect.left, hostRect.top}), TopLeft());
  }
  host.SendMouseMoveEvent(MouseEvent(point, keys), true);
}

// ---- Keys ----

void OsrInputForwarder::OnKeyMessage(browser::CefBrowserHost& host, os::UINT message, os::WPARAM wParam,
                                     os::LPARAM lParam) {
  browser::CefKeyEvent event;
  event.windows_key_code = static_cast<int>(wParam);
  event.native_key_code = static_cast<int>(lParam);
  event.is_system_key = message >= os::WM_SYSKEYDOWN;
  event.modifiers = BrowserEventFlags::ForKey(wParam, lParam, *desktop_);
  if (message == os::WM_KEYDOWN || message == os::WM_SYSKEYDOWN) {
    event.type = browser::KEYEVENT_RAWKEYDOWN;
  } else if (message == os::WM_KEYUP || message == os::WM_SYSKEYUP) {
    event.type = browser::KEYEVENT_KEYUP;
  } else {
    SendCharacter(host, event, wParam);
    return;
  }
  host.SendKeyEvent(event);
}

void OsrInputForwarder::SendCharacter(browser::CefBrowserHost& host, browser::CefKeyEvent event, os::WPARAM character) {
  // The desktop layer types whole code points; the page takes UTF-16 units,
  // one event each, as Windows sends them.
  event.type = browser::KEYEVENT_CHAR;
  for (const char16_t unit : os::WideToUtf16(std::wstring(1, static_cast<wchar_t>(character)))) {
    event.windows_key_code = unit;
    event.character = unit;
    event.unmodified_character = unit;
    host.SendKeyEvent(event);
  }
}

// ---- Input method ----

void OsrInputForwarder::OnImeMessage(browser::CefBrowserHost& host, OsrImeHandlerWin& ime, os::UINT message,
                                     os::LPARAM lParam) {
  switch (message) {
    case os::WM_IME_SETCONTEXT:
      ime.MoveImeWindow();
      break;
    case os::WM_IME_STARTCOMPOSITION:
      ime.MoveImeWindow();
      ime.ResetComposition();
      break;
    case os::WM_IME_COMPOSITION:
      OnImeComposition(host, ime, lParam);
      break;
    default:
      CancelComposition(host, ime);
      break;
  }
}

void OsrInputForwarder::OnImeComposition(browser::CefBrowserHost& host, OsrImeHandlerWin& ime, os::LPARAM lParam) {
  std::wstring text;
  if (ime.GetResult(lParam, text)) {
    host.ImeCommitText(os::WideToUtf16(text), browser::kInvalidRange, 0);
    ime.ResetComposition();
  }
  std::vector<browser::CefCompositionUnderline> underlines;
  int start = 0;
  if (!ime.GetComposition(lParam, text, underlines, start)) {
    CancelComposition(host, ime);
    return;
  }
  const std::u16string composition = os::WideToUtf16(text);
  const int length = static_cast<int>(composition.size());
  host.ImeSetComposition(composition, underlines, browser::kInvalidRange, {start, start + length});
  ime.UpdateCaretPosition(start - 1);
  ime.MoveImeWindow();
}

void OsrInputForwarder::CancelComposition(browser::CefBrowserHost& host, OsrImeHandlerWin& ime) {
  host.ImeCancelComposition();
  ime.ResetComposition();
}

}  // namespace controls
