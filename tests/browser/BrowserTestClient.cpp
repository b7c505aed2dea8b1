#include "BrowserTestClient.h"

#include <cstring>

#include "CefSSLInfo.h"

namespace browser_test {

std::shared_ptr<BrowserTestClient> BrowserTestClient::Make() {
  auto client = std::make_shared<BrowserTestClient>();
  client->router = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig{});
  client->router->AddHandler(client.get(), false);
  return client;
}

BrowserTestClient::~BrowserTestClient() {
  if (router) {
    router->RemoveHandler(this);
  }
}

bool BrowserTestClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> from, cef_process_id_t source,
                                                 CefRefPtr<CefProcessMessage> message) {
  return router->OnProcessMessageReceived(from, source, message);
}

bool BrowserTestClient::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  rect = viewRect;
  return true;
}

bool BrowserTestClient::GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo& info) {
  info.device_scale_factor = deviceScale;
  return true;
}

void BrowserTestClient::OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList&, const void* buffer,
                                int width, int height) {
  ++paintCount;
  paintWidth = width;
  paintHeight = height;
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  std::memcpy(pixels.data(), buffer, pixels.size());
}

std::array<std::uint8_t, 4> BrowserTestClient::PixelAt(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * paintWidth + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

bool BrowserTestClient::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                                      const CefString&, cef_window_open_disposition_t disposition, bool) {
  popups.push_back({url, disposition});
  return cancelPopups;
}

void BrowserTestClient::OnBeforeClose(CefRefPtr<CefBrowser> closing) {
  router->OnBeforeClose(closing);
  isClosed = true;
}

void BrowserTestClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) {
  loadEnds.push_back({frame->GetURL(), status, frame->IsMain()});
}

void BrowserTestClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t code,
                                    const CefString& text, const CefString& url) {
  loadErrors.push_back({code, text, url});
}

bool BrowserTestClient::OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& message, const CefString& source,
                                         int line) {
  console.push_back({message, source, line});
  return false;
}

bool BrowserTestClient::OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, bool*) {
  return swallowedKey != 0 && event.windows_key_code == swallowedKey;
}

bool BrowserTestClient::OnBeforeBrowse(CefRefPtr<CefBrowser> from, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, bool) {
  browsed.push_back(request->GetURL());
  browsedTransitions.push_back(request->GetTransitionType());
  router->OnBeforeBrowse(from, frame);
  return request->GetURL().find(blockedNavigation) != std::string::npos;
}

bool BrowserTestClient::OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                                         cef_window_open_disposition_t disposition, bool) {
  newTabs.push_back({url, disposition});
  return dropNewTabs;
}

cef_return_value_t BrowserTestClient::OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                           CefRefPtr<CefRequest> request, CefRefPtr<CefRequestCallback>) {
  if (onResourceLoad) {
    onResourceLoad(request->GetURL());
  }
  std::lock_guard lock(ioMutex_);
  resources_.push_back(request->GetMethod() + " " + request->GetURL());
  return request->GetURL().find(cancelledResource) != std::string::npos ? RV_CANCEL : RV_CONTINUE;
}

bool BrowserTestClient::OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, std::int64_t size,
                                       CefRefPtr<CefRequestCallback> callback) {
  {
    std::lock_guard lock(ioMutex_);
    quotaQuestions_.push_back(size);
  }
  callback->Continue(size <= grantedQuota);
  return true;
}

bool BrowserTestClient::OnCertificateError(CefRefPtr<CefBrowser>, cef_errorcode_t code, const CefString& url,
                                           CefRefPtr<CefSSLInfo> sslInfo, CefRefPtr<CefRequestCallback> callback) {
  certificateErrors.push_back({code, url, sslInfo->GetCertStatus(), sslInfo->GetX509Certificate()});
  callback->Cancel();
  return true;
}

void BrowserTestClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> dead, cef_termination_status_t status) {
  router->OnRenderProcessTerminated(dead);
  terminations.push_back(status);
}

bool BrowserTestClient::OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, std::int64_t, const CefString& request,
                                bool persistent, CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) {
  queries.push_back({request, persistent, frame->GetIdentifier(), frame->GetURL()});
  if (request.starts_with("fail:")) {
    callback->Failure(5, "refused " + request.substr(5));
  } else if (request.starts_with("hold:")) {
    heldQueries.push_back(callback);
  } else if (request.starts_with("twice:")) {
    callback->Success("first");
    callback->Success("second");
  } else {
    callback->Success("echo:" + request);
  }
  return true;
}

std::vector<std::string> BrowserTestClient::Resources() const {
  std::lock_guard lock(ioMutex_);
  return resources_;
}

std::vector<std::int64_t> BrowserTestClient::QuotaQuestions() const {
  std::lock_guard lock(ioMutex_);
  return quotaQuestions_;
}

}  // namespace browser_test
