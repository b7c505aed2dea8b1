#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "DesktopInput.h"
#include "IBrowserClient.h"
#include "OsrBitmap.h"
#include "OsrImeHandlerWin.h"
#include "OsrInputForwarder.h"
#include "PopupPlacement.h"
#include "SBaseBrowser.h"
#include "SWebViewHandler.h"
#include "ViewScale.h"

namespace controls {

// The web page control (layout tag "CefBrowser"): one off-screen browser of
// the runtime, drawn into the host window, with the host's pointer, key and
// input-method messages forwarded to the page and page queries raised as
// EventCefQuery. The browser is asked for when the control is created and
// arrives later (OnAfterCreated), loading the address given meanwhile.
//
//   browser->SSendMessage(kBrowserSetNotify, dialogHwnd, 0);
//   browser->SubscribeEvent(kEventCefQuery, [](toolkit::EventArgs& e) { ... });
//   browser->SSendMessage(kBrowserLoadUrl, 0, reinterpret_cast<os::LPARAM>(L"http://host/page"));
//
// Runtime paints reach the screen at once, over a cached copy of what the
// host painted under the control; toolkit paints draw the last page
// picture. Nothing goes to the page before the control was first shown
// together with its parents. UI thread, except OnBeforeResourceLoad and
// OnResourceResponse (the runtime's IO thread).
class SCefBrowser : public SBaseBrowser,
                    public cef::SWebViewHandler::OsrDelegate,
                    public cef::SWebViewHandler::MessageHandler,
                    public IBrowserClient {
 public:
  static constexpr std::string_view kClassName = "CefBrowser";
  template <typename T>
  using CefRefPtr = browser::CefRefPtr<T>;
  using CefBrowser = browser::CefBrowser;
  using CefFrame = browser::CefFrame;

  SCefBrowser();
  ~SCefBrowser() override;

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SBaseBrowser::IsClass(className);
  }
  // What the control reads of the desktop's input state (time, keys,
  // pointer, input method); the desktop's own by default. Set before the
  // control is created.
  void SetDesktopInput(std::shared_ptr<DesktopInput> desktop) { input_.SetDesktopInput(std::move(desktop)); }
  const std::wstring& CurrentAddress() const { return currentAddress_; }
  // Which frames may ask for a pop-up, by their origin ("scheme://host[:port]");
  // any frame while none is set. A pop-up also needs the player's click.
  void SetPopupOpeners(std::function<bool(std::string_view origin)> isOpener) { isPopupOpener_ = std::move(isOpener); }

  // IBrowserClient
  std::shared_ptr<cef::SWebViewHandler> GetClientHandler() const override { return handler_; }
  os::HWND GetHostHwnd() const override;

  // SWindow
  bool ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;
  void OnCreate() override;
  void OnDestroy() override;
  void OnSize(os::SIZE size) override;
  void OnShowWindow(bool isShown) override;
  void OnScaleChanged(int scale) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  // Pointer shapes come from the page alone.
  void OnSetCursor() override {}

  // SWebViewHandler::OsrDelegate
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, browser::CefRect& rect) override;
  bool GetViewRect(CefRefPtr<CefBrowser> browser, browser::CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, browser::CefScreenInfo& screenInfo) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const browser::CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, browser::cef_paint_element_type_t type, const browser::RectList& dirtyRects,
               const void* buffer, int width, int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, browser::cef_cursor_type_t type) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const browser::CefRange& selectedRange,
                                    const browser::RectList& characterBounds) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const browser::CefString& url) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const browser::CefString& targetUrl,
                     const browser::CefString& targetFrameName, browser::cef_window_open_disposition_t disposition,
                     bool userGesture) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<browser::CefRequest> request,
                      bool isRedirect) override;
  bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<browser::CefRequest> request) override;
  bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<browser::CefRequest> request,
                          CefRefPtr<browser::CefResponse> response) override;

  // SWebViewHandler::MessageHandler
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, std::int64_t queryId,
               const browser::CefString& request, bool persistent,
               CefRefPtr<browser::CefMessageRouterBrowserSide::Callback> callback) override;
  void OnQueryCanceled(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, std::int64_t queryId) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, browser::cef_process_id_t sourceProcess,
                                CefRefPtr<browser::CefProcessMessage> message) override;

 protected:
  void OnPaint(cairo_t* cr) override;

 private:
  // The browser's host when a browser exists; nullptr otherwise.
  CefRefPtr<browser::CefBrowserHost> BrowserHost() const;
  // Input goes to the page once the control was shown and a browser exists.
  CefRefPtr<browser::CefBrowserHost> InputHost() const;

  // Control messages.
  os::LRESULT LoadUrl(os::WPARAM narrow, os::LPARAM wide);
  os::LRESULT StopLoad();
  os::LRESULT RunScript(os::LPARAM script);
  void LoadCurrentAddress();
  // A page query's answer, now or later (any thread).
  static void Answer(const CefRefPtr<browser::CefMessageRouterBrowserSide::Callback>& callback,
                     const std::wstring& response, int errorCode);

  // Painting.
  void CopyPaint(browser::cef_paint_element_type_t type, const void* buffer, int width, int height);
  void DrawDirect(os::POINT offset);
  // Whether a visible window drawn after this one covers part of it.
  bool HasSiblingAbove() const;

  // Focus changes reach the page once the control was shown.
  void SendFocus(bool isFocused);
  os::POINT TopLeft() const;
  os::SIZE ViewSize() const;
  // The page bitmap's size in layout pixels.
  os::SIZE PageSize() const;

  std::shared_ptr<cef::SWebViewHandler> handler_;
  std::unique_ptr<OsrImeHandlerWin> ime_;
  std::wstring currentAddress_;
  std::function<bool(std::string_view)> isPopupOpener_;
  bool isNeverShown_ = true;
  // The host's scale: the page's device pixels per layout pixel, which
  // are its logical pixels.
  ViewScale scale_;

  std::unique_ptr<OsrBitmap> pageBitmap_;
  std::unique_ptr<OsrBitmap> backgroundCache_;
  bool isBackgroundStale_ = true;
  bool isToolkitPaintActive_ = false;
  bool isPaintingPopup_ = false;
  bool lastPaintWasPopup_ = false;
  PopupPlacement popup_;

  OsrInputForwarder input_;
};

}  // namespace controls
