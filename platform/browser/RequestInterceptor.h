#pragma once

#include <json/value.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CefClient.h"
#include "PageRequest.h"

namespace cef {

class BrowserRuntime;
class PageBrowser;

// Decides the requests of one page that the engine paused (Fetch, request
// stage): a document navigation first asks OnBeforeBrowse on the UI thread
// (the reader waits for the answer); then, on the reader thread, the new
// origin's storage quota is settled, OnBeforeResourceLoad may cancel, and a
// resource handler or a registered scheme factory may serve the request.
// Whatever nobody takes continues to the network.
// Reader thread.
class RequestInterceptor {
 public:
  RequestInterceptor(BrowserRuntime& runtime, PageBrowser& browser) : runtime_(runtime), browser_(browser) {}

  void OnRequestPaused(const Json::Value& params, const std::string& sessionId);
  // A new engine keeps no quota of ours.
  void ForgetOrigins();

 private:
  struct Paused {
    std::string requestId;
    std::string sessionId;
    std::string engineUrl;
    CefRefPtr<PageRequest> request;
    CefRefPtr<CefFrame> frame;
  };

  bool AskBeforeBrowse(const Paused& paused);
  void SettleQuotaThenLoad(const Paused& paused);
  void Load(const Paused& paused);
  bool Serve(const Paused& paused, const CefRefPtr<CefResourceHandler>& handler);
  void Continue(const Paused& paused);
  void Fail(const Paused& paused, const char* reason);
  // The largest quota the request handler grants `origin`, at most `limit`.
  std::int64_t GrantedQuota(const CefRefPtr<CefRequestHandler>& handler, const std::string& origin,
                            std::int64_t limit);

  BrowserRuntime& runtime_;
  PageBrowser& browser_;
  std::mutex mutex_;
  std::set<std::string> settledOrigins_;
};

}  // namespace cef
