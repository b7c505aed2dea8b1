#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "CefClient.h"
#include "CefMessageRouter.h"
#include "CefRuntime.h"

namespace os {
class RotatingLog;
}

namespace cef {

// The runtime client of one off-screen browser, and the program's browsing
// policy: no context menu, Escape handed to the host's parent, two hidden
// developer shortcuts (Shift+F12, Shift+F11), a page console log, a 20 MiB
// storage quota, a certificate page for certificate errors and the start
// page after a renderer crash. What the control must decide (painting,
// geometry, pop-ups, navigation, loading) goes to its OsrDelegate; page
// queries go to its MessageHandler.
//
//   auto handler = std::make_shared<SWebViewHandler>();
//   if (handler->CreateBrowser(hostWindow)) {
//     handler->SetDelegate(control);
//     handler->SetQueryHandler(control);
//   }
//   ...
//   handler->CloseBrowser(true);
//   handler->SetDelegate(nullptr);
//   handler->SetQueryHandler(nullptr);
//
// UI thread, except where noted.
class SWebViewHandler : public browser::CefClient,
                        public browser::CefRenderHandler,
                        public browser::CefDisplayHandler,
                        public browser::CefKeyboardHandler,
                        public browser::CefLifeSpanHandler,
                        public browser::CefLoadHandler,
                        public browser::CefRequestHandler,
                        public std::enable_shared_from_this<SWebViewHandler> {
 public:
  template <typename T>
  using CefRefPtr = browser::CefRefPtr<T>;
  using CefBrowser = browser::CefBrowser;
  using CefFrame = browser::CefFrame;
  using CefRequest = browser::CefRequest;
  using CefRect = browser::CefRect;
  using CefString = browser::CefString;

  // What the control decides; each receives the runtime callback of the
  // same name. Not owned by the handler.
  class OsrDelegate {
   public:
    virtual ~OsrDelegate() = default;
    virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX,
                                int& screenY) = 0;
    virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser, browser::CefScreenInfo& screenInfo) = 0;
    virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
    virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, browser::cef_paint_element_type_t type,
                         const browser::RectList& dirtyRects, const void* buffer, int width, int height) = 0;
    virtual void OnCursorChange(CefRefPtr<CefBrowser> browser, browser::cef_cursor_type_t type) = 0;
    virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const browser::CefRange& selectedRange,
                                              const browser::RectList& characterBounds) = 0;
    virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 const CefString& url) = 0;
    // True cancels the pop-up.
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                               const CefString& targetFrameName, browser::cef_window_open_disposition_t disposition,
                               bool userGesture) = 0;
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) = 0;
    // True cancels the navigation.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool isRedirect) = 0;
    // IO thread. True cancels the request.
    virtual bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefRequest> request) = 0;
    // IO thread.
    virtual bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request, CefRefPtr<browser::CefResponse> response) = 0;
  };

  // Page queries of the control. Not owned by the handler.
  class MessageHandler : public browser::CefMessageRouterBrowserSide::Handler {
   public:
    // A page-side message the router did not take; true when handled.
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, browser::cef_process_id_t sourceProcess,
                                          CefRefPtr<browser::CefProcessMessage> message) = 0;
  };

  SWebViewHandler();
  ~SWebViewHandler() override;

  // Asks the runtime for a windowless browser painting for `parent` (true
  // at once when the handler has one already); the browser arrives later
  // through OnAfterCreated. False when the runtime refused.
  bool CreateBrowser(os::HWND parent);
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  // Any thread: off the UI thread the request is carried over to it.
  void CloseBrowser(bool forceClose);
  // UI thread. Clearing the delegate returns once no call of the runtime's
  // IO thread is inside it any more (serving the UI thread's loop
  // meanwhile, as such a call may wait for the UI thread), so the control
  // may go right after.
  void SetDelegate(OsrDelegate* delegate);
  // Also takes the previous handler out of the router, so no query reaches it any more.
  void SetQueryHandler(MessageHandler* handler);

  // browser::CefClient
  CefRefPtr<browser::CefRenderHandler> GetRenderHandler() override { return shared_from_this(); }
  CefRefPtr<browser::CefLifeSpanHandler> GetLifeSpanHandler() override { return shared_from_this(); }
  CefRefPtr<browser::CefLoadHandler> GetLoadHandler() override { return shared_from_this(); }
  CefRefPtr<browser::CefDisplayHandler> GetDisplayHandler() override { return shared_from_this(); }
  CefRefPtr<browser::CefKeyboardHandler> GetKeyboardHandler() override { return shared_from_this(); }
  CefRefPtr<browser::CefRequestHandler> GetRequestHandler() override { return shared_from_this(); }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, browser::cef_process_id_t sourceProcess,
                                CefRefPtr<browser::CefProcessMessage> message) override;

  // browser::CefRenderHandler
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, browser::CefScreenInfo& screenInfo) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser, browser::cef_paint_element_type_t type, const browser::RectList& dirtyRects,
               const void* buffer, int width, int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, browser::cef_cursor_type_t type) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const browser::CefRange& selectedRange,
                                    const browser::RectList& characterBounds) override;

  // browser::CefDisplayHandler
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message, const CefString& source,
                        int line) override;

  // browser::CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const browser::CefKeyEvent& event, bool* isShortcut) override;

  // browser::CefLifeSpanHandler
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                     const CefString& targetFrameName, browser::cef_window_open_disposition_t disposition,
                     bool userGesture) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // browser::CefLoadHandler
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   browser::cef_transition_type_t transition) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;

  // browser::CefRequestHandler
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                      bool isRedirect) override;
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                        browser::cef_window_open_disposition_t disposition, bool userGesture) override;
  browser::cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                               CefRefPtr<CefRequest> request,
                                               CefRefPtr<browser::CefRequestCallback> callback) override;
  bool OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                          CefRefPtr<browser::CefResponse> response) override;
  bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const CefString& origin, std::int64_t newSize,
                      CefRefPtr<browser::CefRequestCallback> callback) override;
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url, bool& allowOsExecution) override;
  bool OnCertificateError(CefRefPtr<CefBrowser> browser, browser::cef_errorcode_t error, const CefString& requestUrl,
                          CefRefPtr<browser::CefSSLInfo> sslInfo, CefRefPtr<browser::CefRequestCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, browser::cef_termination_status_t status) override;

 private:
  void ShowDevTools();
  void RecoverFromRendererCrash(CefRefPtr<CefBrowser> browser);

  CefRefPtr<CefBrowser> browser_;
  // The IO thread's calls of the delegate: the delegate with the calls
  // inside it, under ioMutex_.
  template <typename Call>
  bool CallDelegateOffUi(const Call& call);
  void WaitForDelegateCalls();

  // Read on the runtime's IO thread too, there under ioMutex_.
  std::atomic<OsrDelegate*> delegate_ = nullptr;
  std::mutex ioMutex_;
  int ioCallsInside_ = 0;
  MessageHandler* queryHandler_ = nullptr;
  CefRefPtr<browser::CefMessageRouterBrowserSide> router_;
  std::unique_ptr<os::RotatingLog> consoleLog_;  // none without a runtime context
  bool isPageLoaded_ = false;
  int browserCount_ = 0;
};

}  // namespace cef
