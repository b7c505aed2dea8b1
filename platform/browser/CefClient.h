#pragma once

#include "CefBrowser.h"
#include "CefRequest.h"
#include "CefSSLInfo.h"
#include "CefTypes.h"

namespace browser {

class CefProcessMessage;
class CefResourceHandler;

// Painting and geometry of a windowless page. UI thread.
class CefRenderHandler {
 public:
  virtual ~CefRenderHandler() = default;
  virtual bool GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect&) { return false; }
  // The view in logical pixels; must be answered.
  virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
  virtual bool GetScreenPoint(CefRefPtr<CefBrowser>, int, int, int&, int&) { return false; }
  virtual bool GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo&) { return false; }
  // A pop-up widget of the page (an open <select>) was shown or hidden, or placed.
  virtual void OnPopupShow(CefRefPtr<CefBrowser>, bool) {}
  virtual void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) {}
  // `buffer` holds width × height premultiplied 32-bit pixels (B, G, R, A in
  // memory), rows top to bottom; valid only during the call.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
                       const void* buffer, int width, int height) = 0;
  virtual void OnCursorChange(CefRefPtr<CefBrowser>, cef_cursor_type_t) {}
  // A drag started in the page; false refuses it.
  virtual bool StartDragging(CefRefPtr<CefBrowser>) { return false; }
  virtual void UpdateDragCursor(CefRefPtr<CefBrowser>) {}
  virtual void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const CefRange&, const RectList&) {}
};

// Creation and closing of browsers, and pop-ups. UI thread.
class CefLifeSpanHandler {
 public:
  virtual ~CefLifeSpanHandler() = default;
  // A page asks for a new window; true cancels it. An allowed pop-up opens
  // in the desktop's browser (http and https only), never as a hidden page.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&, const CefString&,
                             cef_window_open_disposition_t, bool) {
    return false;
  }
  virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
  virtual bool DoClose(CefRefPtr<CefBrowser>) { return false; }
  virtual void OnBeforeClose(CefRefPtr<CefBrowser>) {}
};

// UI thread.
class CefLoadHandler {
 public:
  virtual ~CefLoadHandler() = default;
  virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_transition_type_t) {}
  // `httpStatusCode` is the document's HTTP status (0 when it had none).
  virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) {}
  virtual void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t, const CefString&,
                           const CefString&) {}
};

// UI thread.
class CefDisplayHandler {
 public:
  virtual ~CefDisplayHandler() = default;
  virtual void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser>, const CefString&) {}
  // A console message of the page; true keeps the runtime from handling it further.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString&, const CefString&, int) { return false; }
};

// UI thread.
class CefKeyboardHandler {
 public:
  virtual ~CefKeyboardHandler() = default;
  // Before the page sees a key sent through SendKeyEvent; true keeps it from the page.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent&, bool*) { return false; }
};

// Navigation, resource requests and the engine's other questions.
// Threads as marked.
class CefRequestHandler {
 public:
  virtual ~CefRequestHandler() = default;
  // UI thread. True cancels the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool) {
    return false;
  }
  // UI thread. True drops a navigation into a new tab or window.
  virtual bool OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                cef_window_open_disposition_t, bool) {
    return false;
  }
  // IO thread (the runtime's reader thread), for every request of the page.
  virtual cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                                  CefRefPtr<CefRequestCallback>) {
    return RV_CONTINUE;
  }
  // IO thread. A handler that serves the request itself, or none.
  virtual CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                           CefRefPtr<CefRequest>) {
    return nullptr;
  }
  // IO thread. The response headers of a request arrived.
  virtual bool OnResourceResponse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                  CefRefPtr<CefResponse>) {
    return false;
  }
  // IO thread. The page wants `newSize` bytes of storage for `origin`;
  // answer through `callback` and return true, or false to refuse.
  virtual bool OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, std::int64_t, CefRefPtr<CefRequestCallback>) {
    return false;
  }
  // UI thread. An address of a scheme the engine does not handle.
  virtual void OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString&, bool&) {}
  // UI thread. A secure load failed on its certificate; the request is cancelled.
  virtual bool OnCertificateError(CefRefPtr<CefBrowser>, cef_errorcode_t, const CefString&, CefRefPtr<CefSSLInfo>,
                                  CefRefPtr<CefRequestCallback>) {
    return false;
  }
  // UI thread. The page's renderer ended.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, cef_termination_status_t) {}
};

// The program's handlers of one browser. Lookups return none for what the
// client leaves to the runtime. UI thread.
class CefClient {
 public:
  virtual ~CefClient() = default;
  virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
  virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
  // A message from the page side (page queries arrive this way).
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, cef_process_id_t, CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

}  // namespace browser
