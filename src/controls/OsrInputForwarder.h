#pragma once

#include <memory>
#include <string>

#include "CefBrowser.h"
#include "ClickSeries.h"
#include "DesktopInput.h"
#include "OsrImeHandlerWin.h"
#include "PopupPlacement.h"
#include "SWindow.h"
#include "ViewScale.h"

namespace controls {

// Turns the pointer, key and input-method messages a browser control gets
// from its host into the page's input events: positions from host to page
// coordinates (with the shift onto an open pop-up), click series, event
// flags, compositions.
//
//   if (OsrInputForwarder::IsInputMessage(message)) {
//     return input.Forward(message, wParam, lParam, browserHost, isShown, ime);
//   }
//
// The control owns it and outlives it; the pop-up placement and scale are
// the control's. UI thread.
class OsrInputForwarder {
 public:
  OsrInputForwarder(toolkit::SWindow& control, const PopupPlacement& popup, const ViewScale& scale);

  void SetDesktopInput(std::shared_ptr<DesktopInput> desktop) { desktop_ = std::move(desktop); }
  const std::shared_ptr<DesktopInput>& Desktop() const { return desktop_; }

  static bool IsInputMessage(os::UINT message);
  // Sends `host` what the message means; whether the message was used.
  // Pointer and key messages need `isShown` (the control was shown once);
  // input-method messages need `ime`. Nothing is sent without `host`.
  bool Forward(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, const browser::CefRefPtr<browser::CefBrowserHost>& host,
               bool isShown, OsrImeHandlerWin* ime);

  // The pointer is neither over the control nor captured by it.
  bool IsPointerOutside() const { return isPointerOutside_; }
  // A press with Shift is held; its release sends nothing either.
  bool IsShiftPressPending() const { return isShiftPress_; }

 private:
  void OnMouseMessage(browser::CefBrowserHost& host, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  void OnMouseMove(browser::CefBrowserHost& host, os::POINT hostPoint, os::POINT point, os::WPARAM keys);
  void OnButtonDown(browser::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys, bool isBroken);
  void OnButtonUp(browser::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys);
  void OnMouseWheel(browser::CefBrowserHost& host, os::WPARAM wParam, os::LPARAM lParam);
  void OnMouseLeave(browser::CefBrowserHost& host, os::WPARAM keys);
  void OnKeyMessage(browser::CefBrowserHost& host, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  void SendCharacter(browser::CefBrowserHost& host, browser::CefKeyEvent event, os::WPARAM character);
  void OnImeMessage(browser::CefBrowserHost& host, OsrImeHandlerWin& ime, os::UINT message, os::LPARAM lParam);
  void OnImeComposition(browser::CefBrowserHost& host, OsrImeHandlerWin& ime, os::LPARAM lParam);
  static void CancelComposition(browser::CefBrowserHost& host, OsrImeHandlerWin& ime);

  // A page event at a control point: the toolkit's layout pixels are the
  // page's logical pixels.
  browser::CefMouseEvent MouseEvent(os::POINT point, os::WPARAM keys) const;
  os::POINT TopLeft() const;
  // The host window's client area in root coordinates.
  os::RECT HostRect() const;

  toolkit::SWindow& control_;
  const PopupPlacement& popup_;
  const ViewScale& scale_;
  std::shared_ptr<DesktopInput> desktop_;
  bool isPointerOutside_ = false;
  bool isTrackingLeave_ = false;
  bool isShiftPress_ = false;
  bool isDownOnView_ = false;
  ClickSeries clicks_;
};

}  // namespace controls
