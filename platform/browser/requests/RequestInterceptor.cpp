/*
 * Takes a paused request through the client's handlers to one of three protocol answers: continue,
 * fail or fulfil. Documents pass through AskBeforeBrowse, SettleQuotaThenLoad and Load, while
 * other resources go to Load directly. The request's data travels between threads by value in
 * Paused, and posted tasks hold the browser so that the page outlives them. The set of settled
 * origins is shared between requests and guarded by mutex_.
 */
#include "requests/RequestInterceptor.h"

#include "Base64.h"
#include "JsonFields.h"
#include "OneShotEvent.h"
#include "requests/ResourceReader.h"

namespace browser::requests {

namespace {

// An answer the client gives through a callback: at once, or (for an
// asynchronous resource decision) later from any thread.
class Decision : public CefRequestCallback {
 public:
  void Continue(bool allow) override { isAllowed_.Set(allow); }
  void Cancel() override { isAllowed_.Set(false); }
  // Allowed by an answer already given.
  bool IsAllowed() const { return isAllowed_.Value().value_or(false); }
  // Waits for the answer; false (not allowed) when `giveUp` holds first.
  bool Wait(const std::function<bool()>& giveUp) const { return isAllowed_.WaitUnless(giveUp).value_or(false); }

 private:
  os::OneShotEvent<bool> isAllowed_;
};

// "scheme://host[:port]" of an http(s) address; empty for others.
std::string OriginOf(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) {
    return {};
  }
  const std::string scheme = url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") {
    return {};
  }
  const std::size_t hostEnd = url.find_first_of("/?#", schemeEnd + 3);
  return url.substr(0, hostEnd);
}

// The order matters: the pending explicit load belongs to the main frame, so subframes are sorted
// out first, and a POST the program asked for counts as explicit, not as a form submit.
cef_transition_type_t TransitionOf(const InterceptedPage& page, const CefRefPtr<CefFrame>& frame,
                                   const std::string& method) {
  if (!frame->IsMain()) {
    return TT_AUTO_SUBFRAME;
  }
  if (page.IsExplicitLoadPending()) {
    return TT_EXPLICIT;
  }
  return method == "POST" ? TT_FORM_SUBMIT : TT_LINK;
}

}  // namespace

void RequestInterceptor::OnRequestPaused(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& request = json::Field(params, "request");
  Paused paused;
  paused.requestId = json::Text(params, "requestId");
  paused.sessionId = sessionId;
  paused.engineUrl = json::Text(request, "url");
  paused.frame = page_.FrameForEngineId(json::Text(params, "frameId"), sessionId);
  // Every answer is addressed by the request id, so an event without one cannot be answered.
  if (paused.requestId.empty()) {
    return;
  }
  const bool isNavigation = json::Text(params, "resourceType") == "Document";
  const cef_transition_type_t transition =
      isNavigation ? TransitionOf(page_, paused.frame, json::Text(request, "method")) : TT_LINK;
  // Both address forms are kept: handlers see the program's, while origin and scheme lookups use
  // engineUrl.
  paused.request = PageRequest::FromProtocol(request, runtime_.Schemes().ToProgramAddress(paused.engineUrl), transition);
  if (isNavigation) {
    AskBeforeBrowse(std::move(paused));
  } else {
    OnIo([this, paused] { Load(paused); });
  }
}

bool RequestInterceptor::OnIo(std::function<void()> task) {
  return runtime_.Io().Post([keepAlive = page_.Browser(), task = std::move(task)] { task(); });
}

CefRefPtr<CefRequestHandler> RequestInterceptor::Handler() {
  // May be null; the callers then go on without asking.
  return page_.Browser()->GetHost()->GetClient()->GetRequestHandler();
}

void RequestInterceptor::ForgetOrigins() {
  // Navigations insert into the set on the IO thread, possibly at the same moment.
  std::lock_guard lock(mutex_);
  settledOrigins_.clear();
}

// The request stays paused in the engine while the UI thread decides; the
// rest of its way runs on the IO thread.
void RequestInterceptor::AskBeforeBrowse(Paused paused) {
  const CefRefPtr<CefRequestHandler> handler = Handler();
  const auto loadOnIo = [this](const Paused& allowed) { OnIo([this, allowed] { SettleQuotaThenLoad(allowed); }); };
  if (!handler) {
    loadOnIo(paused);
    return;
  }
  const bool isAsked = runtime_.Ui().Post([this, browser = page_.Browser(), handler, paused, loadOnIo] {
    // True from OnBeforeBrowse means cancel. A closed page is not asked.
    if (!page_.IsClosed() && handler->OnBeforeBrowse(browser, paused.frame, paused.request, false)) {
      Fail(paused, "Aborted");
    } else {
      loadOnIo(paused);
    }
  });
  // Without a queued task nobody would answer the request, and it would stay paused.
  if (!isAsked) {
    loadOnIo(paused);
  }
}

// The engine has no quota question per request, only a quota per origin. So
// when a page first loads an origin, the runtime asks the handler's
// OnQuotaRequest by bisection over [0, the engine's default quota] for the
// largest size it grants, and sets that as the origin's quota: a rule such
// as "grant up to 20 MiB" gives exactly 20 MiB. A handler that grants
// nothing leaves the engine's default.
void RequestInterceptor::SettleQuotaThenLoad(const Paused& paused) {
  const std::string origin = OriginOf(paused.engineUrl);
  const CefRefPtr<CefRequestHandler> handler = Handler();
  bool isNew = false;
  if (!origin.empty() && handler) {
    std::lock_guard lock(mutex_);
    // Testing and marking are one step under the lock, so of two navigations to the same new
    // origin only one asks. The other goes straight to Load(), even if the quota is not settled
    // yet. The lock is released before any handler is called.
    isNew = settledOrigins_.insert(origin).second;
  }
  if (!isNew) {
    Load(paused);
    return;
  }
  Json::Value query(Json::objectValue);
  query["origin"] = origin;
  const bool isSent = runtime_.Send(
      "Storage.getUsageAndQuota", query, paused.sessionId,
      [this, keepAlive = page_.Browser(), handler, origin, paused](const Json::Value& result,
                                                                               const std::string&) {
        const auto engineQuota = static_cast<std::int64_t>(json::Number(result, "quota"));
        // The answer arrives on the reader thread, which must not wait, so the handler's many
        // quota questions move to the IO thread.
        OnIo([this, handler, origin, paused, engineQuota] {
          const std::int64_t granted = engineQuota > 0 ? GrantedQuota(handler, origin, engineQuota) : 0;
          if (granted > 0) {
            Json::Value override(Json::objectValue);
            override["origin"] = origin;
            override["quotaSize"] = static_cast<double>(granted);
            runtime_.Send("Storage.overrideQuotaForOrigin", override, paused.sessionId);
          }
          Load(paused);
        });
      });
  // No answer will come for a command that was not sent, so the load goes on from here.
  if (!isSent) {
    Load(paused);
  }
}

// Throughout the loop, `low` is 0 or a granted size, and sizes above `high` count as refused. This
// relies on a handler that, granting one size, also grants the smaller ones. With limit 10 and a
// rule of up to 6, it asks 5 (yes), 8 (no), 6 (yes), 7 (no) and returns 6.
std::int64_t RequestInterceptor::GrantedQuota(const CefRefPtr<CefRequestHandler>& handler, const std::string& origin,
                                              std::int64_t limit) {
  const CefRefPtr<CefBrowser> browser = page_.Browser();
  const std::string programOrigin = runtime_.Schemes().ToProgramAddress(origin);
  auto grants = [&](std::int64_t size) {
    auto decision = std::make_shared<Decision>();
    // Only an answer given during the call counts; IsAllowed() does not wait, so a later one is a
    // refusal.
    return handler->OnQuotaRequest(browser, programOrigin, size, decision) && decision->IsAllowed();
  };
  std::int64_t low = 0;
  std::int64_t high = limit;
  while (low < high) {
    // Rounding up keeps `middle` above `low`. With 4 and 5 it asks 5; rounding down would ask 4
    // again and again once that is granted.
    const std::int64_t middle = low + (high - low + 1) / 2;
    if (grants(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

void RequestInterceptor::Load(const Paused& paused) {
  const CefRefPtr<CefBrowser> browser = page_.Browser();
  const CefRefPtr<CefRequestHandler> handler = Handler();
  if (handler) {
    auto decision = std::make_shared<Decision>();
    const cef_return_value_t answer = handler->OnBeforeResourceLoad(browser, paused.frame, paused.request, decision);
    // An asynchronous decision blocks the IO thread until the handler answers or the runtime
    // stops, and stopping counts as a cancel.
    const bool isCancelled =
        answer == RV_CANCEL ||
        (answer == RV_CONTINUE_ASYNC && !decision->Wait([this] { return runtime_.IsStopping(); }));
    if (isCancelled) {
      Fail(paused, "Aborted");
      return;
    }
  }
  CefRefPtr<CefResourceHandler> resourceHandler =
      handler ? handler->GetResourceHandler(browser, paused.frame, paused.request) : nullptr;
  if (!resourceHandler) {
    // The client's own resource handler goes first; a scheme factory is looked up only when there
    // is none.
    if (const auto match = runtime_.Schemes().FactoryFor(paused.engineUrl)) {
      resourceHandler = match->factory->Create(browser, paused.frame, match->scheme, paused.request);
      // An address that belongs to a registered factory does not fall through to the network when
      // the factory declines it.
      if (!resourceHandler) {
        Fail(paused, "Aborted");
        return;
      }
    }
  }
  // Serve() sends nothing when it returns false, so the request gets one answer, either from there
  // or from Fail().
  if (resourceHandler && !Serve(paused, resourceHandler)) {
    Fail(paused, "Aborted");
    return;
  }
  if (!resourceHandler) {
    Continue(paused);
  }
}

bool RequestInterceptor::Serve(const Paused& paused, const CefRefPtr<CefResourceHandler>& handler) {
  const auto response = ResourceReader::Read(handler, paused.request);
  if (!response) {
    return false;
  }
  Json::Value header(Json::objectValue);
  header["name"] = "Content-Type";
  header["value"] = response->mimeType.empty() ? "application/octet-stream" : response->mimeType;
  Json::Value fulfil(Json::objectValue);
  fulfil["requestId"] = paused.requestId;
  fulfil["responseCode"] = response->status;
  fulfil["responseHeaders"].append(header);
  // The protocol carries the body inside JSON text, hence Base64.
  fulfil["body"] = codec::Base64::Encode(response->body);
  runtime_.Send("Fetch.fulfillRequest", fulfil, paused.sessionId);
  return true;
}

void RequestInterceptor::Continue(const Paused& paused) {
  Json::Value params(Json::objectValue);
  params["requestId"] = paused.requestId;
  runtime_.Send("Fetch.continueRequest", params, paused.sessionId);
}

void RequestInterceptor::Fail(const Paused& paused, const char* reason) {
  Json::Value params(Json::objectValue);
  params["requestId"] = paused.requestId;
  params["errorReason"] = reason;
  runtime_.Send("Fetch.failRequest", params, paused.sessionId);
}

}  // namespace browser::requests
