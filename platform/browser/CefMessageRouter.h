#pragma once

#include <cstdint>

#include "CefBrowser.h"
#include "CefProcessMessage.h"
#include "CefTypes.h"

namespace browser {

// The names of the page functions that send queries and cancel them.
struct CefMessageRouterConfig {
  CefString js_query_function = "cefQuery";
  CefString js_cancel_function = "cefQueryCancel";
};

// The program's half of the page query bridge. A page calls
//   window.cefQuery({request: "text", persistent: false,
//                    onSuccess: function(response) {}, onFailure: function(code, message) {}})
// (which returns the query's id; window.cefQueryCancel(id) withdraws it);
// the query reaches the client's OnProcessMessageReceived, which hands it
// here, and the first handler that takes it answers once through its
// callback, in the frame that asked.
// UI thread.
class CefMessageRouterBrowserSide {
 public:
  // Answers one query; later answers, and answers after the query was
  // cancelled or its frame went, are dropped.
  class Callback {
   public:
    virtual ~Callback() = default;
    virtual void Success(const CefString& response) = 0;
    virtual void Failure(int errorCode, const CefString& errorMessage) = 0;
  };

  class Handler {
   public:
    virtual ~Handler() = default;
    // True when the handler takes the query (and answers it now or later).
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, std::int64_t queryId,
                         const CefString& request, bool persistent, CefRefPtr<Callback> callback) = 0;
    virtual void OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t) {}
  };

  static CefRefPtr<CefMessageRouterBrowserSide> Create(const CefMessageRouterConfig& config);

  virtual ~CefMessageRouterBrowserSide() = default;
  // Handlers are not owned; remove one before it goes.
  virtual bool AddHandler(Handler* handler, bool first) = 0;
  virtual bool RemoveHandler(Handler* handler) = 0;
  // Cancels the pending queries of `browser` (all browsers when none) taken by `handler` (all when null).
  virtual void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) = 0;

  // Hooks the client calls from its own callbacks of the same names.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
  // True when the message was a query or a cancellation of this router's.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, cef_process_id_t sourceProcess,
                                        CefRefPtr<CefProcessMessage> message) = 0;
};

}  // namespace browser
