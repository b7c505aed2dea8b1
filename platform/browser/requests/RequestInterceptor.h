#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CefClient.h"
#include "requests/InterceptedPage.h"
#include "requests/PageRequest.h"
#include "requests/RequestRuntime.h"

namespace browser::requests {

// Decides the requests of one page that the engine paused (Fetch, request
// stage): a document navigation first asks OnBeforeBrowse on the UI thread
// while the request stays paused; then, on the IO thread, the new origin's
// storage quota is settled, OnBeforeResourceLoad may cancel, and a resource
// handler or a registered scheme factory may serve the request. Whatever
// nobody takes continues to the network. The reader thread only hands the
// request on and never waits.
class RequestInterceptor {
 public:
  RequestInterceptor(RequestRuntime& runtime, InterceptedPage& page) : runtime_(runtime), page_(page) {}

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

  // Runs `task` on the IO thread while the page lives; false when no
  // engine runs any more.
  bool OnIo(std::function<void()> task);
  CefRefPtr<CefRequestHandler> Handler();
  void AskBeforeBrowse(Paused paused);
  void SettleQuotaThenLoad(const Paused& paused);
  void Load(const Paused& paused);
  bool Serve(const Paused& paused, const CefRefPtr<CefResourceHandler>& handler);
  void Continue(const Paused& paused);
  void Fail(const Paused& paused, const char* reason);
  // The largest quota the request handler grants `origin`, at most `limit`.
  std::int64_t GrantedQuota(const CefRefPtr<CefRequestHandler>& handler, const std::string& origin,
                            std::int64_t limit);

  RequestRuntime& runtime_;
  InterceptedPage& page_;
  std::mutex mutex_;
  std::set<std::string> settledOrigins_;
};

}  // namespace browser::requests
