#include "page/PageLoads.h"

#include <tuple>

#include "CefClient.h"
#include "JsonFields.h"
#include "requests/CertificateProbe.h"
#include "requests/NetError.h"
#include "requests/PageRequest.h"
#include "requests/SslInfo.h"
#include "requests/X509Certificate.h"

namespace browser::page {

namespace {

constexpr auto kCertificateProbeTimeout = std::chrono::seconds{3};

// A secure load that failed on its certificate stays cancelled whatever the
// handler answers.
class CancelledLoad : public CefRequestCallback {
 public:
  void Continue(bool) override {}
  void Cancel() override {}
};

bool IsDocument(const Json::Value& params) { return json::Text(params, "type") == "Document"; }

// The chain a main frame's server sends, when its load failed on the certificate.
CefRefPtr<CefSSLInfo> CertificateOf(const std::string& engineUrl, cef_errorcode_t code) {
  std::string host;
  int port = 0;
  if (!requests::NetError::IsCertificateError(code) ||
      !requests::CertificateProbe::SplitAddress(engineUrl, host, port)) {
    return nullptr;
  }
  return std::make_shared<requests::SslInfo>(
      requests::NetError::CertStatusOf(code),
      requests::X509Certificate::FromDerChain(
          requests::CertificateProbe::FetchChain(host, port, kCertificateProbeTimeout)));
}

}  // namespace

PageLoads::PageLoads(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link, PageFrames& frames,
                     std::string address)
    : runtime_(runtime), host_(host), link_(link), frames_(frames), address_(std::move(address)) {}

bool PageLoads::HasRealAddress() const { return !address_.empty() && !address_.starts_with("about:blank"); }

bool PageLoads::LoadMain(const std::string& url) {
  address_ = url;
  isExplicitLoad_ = true;
  if (link_.IsAttached()) {
    Navigate(url, {});
    return true;
  }
  return !HasRealAddress();  // a blank page needs no target
}

void PageLoads::LoadInFrame(const std::string& engineFrameId, const std::string& url) {
  if (link_.IsAttached()) {
    Navigate(url, engineFrameId);
  }
}

void PageLoads::Stop() { link_.SendWhileAttached("Page.stopLoading", Json::Value(Json::objectValue)); }

void PageLoads::OnAttached() {
  if (HasRealAddress()) {
    Navigate(address_, {});
  }
}

void PageLoads::OnDetached() {
  {
    std::lock_guard lock(mutex_);
    documentStatus_.clear();
    documentRequests_.clear();
  }
  loadingFrames_.clear();
}

void PageLoads::Navigate(const std::string& url, const std::string& engineFrameId) {
  Json::Value params(Json::objectValue);
  params["url"] = runtime_.Schemes().ToEngineAddress(url);
  params["transitionType"] = "typed";
  if (!engineFrameId.empty()) {
    params["frameId"] = engineFrameId;
  }
  runtime_.Send("Page.navigate", params, link_.PageSession());
}

// ---- reader thread ----

void PageLoads::OnRequestWillBeSent(const Json::Value& params, const std::string&) {
  if (IsDocument(params)) {
    std::lock_guard lock(mutex_);
    documentRequests_[json::Text(params, "requestId")] = {json::Text(params, "frameId"),
                                                          json::Text(json::Field(params, "request"), "url")};
  }
}

void PageLoads::OnLoadingFinished(const Json::Value& params, const std::string&) {
  std::lock_guard lock(mutex_);
  documentRequests_.erase(json::Text(params, "requestId"));
}

void PageLoads::OnResponseReceived(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& response = json::Field(params, "response");
  const std::string engineFrameId = json::Text(params, "frameId");
  if (IsDocument(params)) {
    std::lock_guard lock(mutex_);
    documentStatus_[engineFrameId] = static_cast<int>(json::Integer(response, "status"));
  }
  const auto handler = host_.GetClient()->GetRequestHandler();
  if (!handler) {
    return;
  }
  Json::Value request(Json::objectValue);
  request["url"] = json::Text(response, "url");
  request["method"] = "GET";
  request["headers"] = json::Field(response, "requestHeaders");
  auto pageRequest = requests::PageRequest::FromProtocol(
      request, runtime_.Schemes().ToProgramAddress(json::Text(response, "url")), TT_LINK);
  auto pageResponse = std::make_shared<requests::PageResponse>();
  pageResponse->SetStatus(static_cast<int>(json::Integer(response, "status")));
  pageResponse->SetMimeType(json::Text(response, "mimeType"));
  runtime_.Io().Post([browser = host_.GetBrowser(), handler, frame = frames_.ByEngineId(engineFrameId, sessionId),
                      pageRequest, pageResponse] {
    handler->OnResourceResponse(browser, frame, pageRequest, pageResponse);
  });
}

void PageLoads::OnLoadingFailed(const Json::Value& params, const std::string& sessionId) {
  FailedDocument failed;
  {
    std::lock_guard lock(mutex_);
    const auto found = documentRequests_.find(json::Text(params, "requestId"));
    if (found == documentRequests_.end()) {
      return;
    }
    std::tie(failed.engineFrameId, failed.engineUrl) = found->second;
    documentRequests_.erase(found);
  }
  failed.sessionId = sessionId;
  failed.errorText = json::Text(params, "errorText");
  failed.isMain = frames_.ByEngineId(failed.engineFrameId, sessionId)->IsMain();
  runtime_.Io().Post([this, keepAlive = host_.GetBrowser(), failed] { ReportFailure(failed); });
}

void PageLoads::ReportFailure(const FailedDocument& failed) {
  const CefRefPtr<CefSSLInfo> sslInfo =
      failed.isMain ? CertificateOf(failed.engineUrl, requests::NetError::CodeOf(failed.errorText)) : nullptr;
  const std::string url = runtime_.Schemes().ToProgramAddress(failed.engineUrl);
  runtime_.Ui().Post([this, keepAlive = host_.GetBrowser(), failed, url, sslInfo] {
    if (!link_.IsClosed()) {
      OnDocumentFailed(failed, url, sslInfo);
    }
  });
}

// ---- UI thread ----

void PageLoads::OnDocumentFailed(const FailedDocument& failed, const std::string& url, CefRefPtr<CefSSLInfo> sslInfo) {
  const auto frame = frames_.ByEngineId(failed.engineFrameId, failed.sessionId);
  const cef_errorcode_t code = requests::NetError::CodeOf(failed.errorText);
  const auto client = host_.GetClient();
  if (sslInfo) {
    if (const auto handler = client->GetRequestHandler()) {
      handler->OnCertificateError(host_.GetBrowser(), code, url, sslInfo, std::make_shared<CancelledLoad>());
    }
  }
  if (const auto load = client->GetLoadHandler()) {
    load->OnLoadError(host_.GetBrowser(), frame, code, failed.errorText, url);
  }
}

void PageLoads::OnFrameNavigated(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& engineFrame = json::Field(params, "frame");
  const std::string engineFrameId = json::Text(engineFrame, "id");
  const auto frame = frames_.ByEngineId(engineFrameId, sessionId);
  const std::string url =
      runtime_.Schemes().ToProgramAddress(json::Text(engineFrame, "url") + json::Text(engineFrame, "urlFragment"));
  frame->SetURL(url);
  cef_transition_type_t transition = frame->IsMain() ? TT_LINK : TT_AUTO_SUBFRAME;
  if (frame->IsMain()) {
    address_ = url;
    if (isExplicitLoad_.exchange(false)) {
      transition = TT_EXPLICIT;
    }
  }
  loadingFrames_.insert(engineFrameId);
  const auto client = host_.GetClient();
  if (const auto display = client->GetDisplayHandler()) {
    display->OnAddressChange(host_.GetBrowser(), frame, url);
  }
  if (const auto load = client->GetLoadHandler()) {
    load->OnLoadStart(host_.GetBrowser(), frame, transition);
  }
  runtime_.UpdateIdle();
}

void PageLoads::OnSameDocumentNavigation(const Json::Value& params, const std::string& sessionId) {
  const auto frame = frames_.ByEngineId(json::Text(params, "frameId"), sessionId);
  const std::string url = runtime_.Schemes().ToProgramAddress(json::Text(params, "url"));
  frame->SetURL(url);
  if (frame->IsMain()) {
    address_ = url;
  }
  if (const auto display = host_.GetClient()->GetDisplayHandler()) {
    display->OnAddressChange(host_.GetBrowser(), frame, url);
  }
}

void PageLoads::OnFrameStoppedLoading(const Json::Value& params, const std::string& sessionId) {
  const std::string engineFrameId = json::Text(params, "frameId");
  if (loadingFrames_.erase(engineFrameId) == 0) {
    return;  // a load that never committed (it failed, or was refused)
  }
  int status = 0;
  {
    std::lock_guard lock(mutex_);
    const auto found = documentStatus_.find(engineFrameId);
    status = found == documentStatus_.end() ? 0 : found->second;
  }
  if (const auto load = host_.GetClient()->GetLoadHandler()) {
    load->OnLoadEnd(host_.GetBrowser(), frames_.ByEngineId(engineFrameId, sessionId), status);
  }
}

void PageLoads::OnDomContentLoaded(const Json::Value&, const std::string& sessionId) {
  if (sessionId != link_.PageSession() || !host_.GetClient()->GetDisplayHandler()) {
    return;
  }
  Json::Value title(Json::objectValue);
  title["expression"] = "document.title";
  runtime_.Call("Runtime.evaluate", title, sessionId,
                [this, page = std::weak_ptr<CefBrowser>(host_.GetBrowser())](const Json::Value& result,
                                                                             const std::string&) {
                  const auto alive = page.lock();
                  if (!alive || link_.IsClosed()) {
                    return;
                  }
                  if (const auto handler = host_.GetClient()->GetDisplayHandler()) {
                    handler->OnTitleChange(alive, json::Text(json::Field(result, "result"), "value"));
                  }
                });
}

}  // namespace browser::page
