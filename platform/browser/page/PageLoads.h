#pragma once

#include <json/value.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "CefBrowser.h"
#include "CefSSLInfo.h"
#include "page/PageFrames.h"
#include "page/PageLink.h"
#include "page/PageRuntime.h"

namespace browser::page {

// The loads of one page and what the program hears of them: the main
// frame's address, navigations (OnAddressChange, OnLoadStart), the
// documents' responses (OnResourceResponse, on the IO thread) and status
// (OnLoadEnd), failed document loads (OnLoadError, with OnCertificateError
// before it for a main frame's certificate), the title.
//
// UI thread, except the Network events (reader thread) and
// IsExplicitLoadPending (any). The reader thread keeps the document loads
// under way and their status, shared with the UI thread under the loads'
// lock.
class PageLoads {
 public:
  PageLoads(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link, PageFrames& frames, std::string address);

  // UI thread.
  // The main frame's address, in the program's form.
  const std::string& Address() const { return address_; }
  // Whether the address is one the engine must load (not about:blank).
  bool HasRealAddress() const;
  // The program loads `url` into the main frame; false when the page must
  // attach first (its load starts once attached).
  bool LoadMain(const std::string& url);
  void LoadInFrame(const std::string& engineFrameId, const std::string& url);
  void Stop();
  // The page attached: it loads its address.
  void OnAttached();
  // The page left the engine, or its renderer ended: no load is under way.
  void OnDetached();
  void OnCrashed() { loadingFrames_.clear(); }

  // Any thread.
  bool IsExplicitLoadPending() const { return isExplicitLoad_; }

  // Reader thread.
  void OnRequestWillBeSent(const Json::Value& params, const std::string& sessionId);
  void OnResponseReceived(const Json::Value& params, const std::string& sessionId);
  void OnLoadingFailed(const Json::Value& params, const std::string& sessionId);
  void OnLoadingFinished(const Json::Value& params, const std::string& sessionId);

  // UI thread.
  void OnFrameNavigated(const Json::Value& params, const std::string& sessionId);
  void OnSameDocumentNavigation(const Json::Value& params, const std::string& sessionId);
  void OnFrameStoppedLoading(const Json::Value& params, const std::string& sessionId);
  void OnDomContentLoaded(const Json::Value& params, const std::string& sessionId);

 private:
  struct FailedDocument {
    std::string engineFrameId;
    std::string sessionId;
    std::string engineUrl;
    std::string errorText;
    bool isMain = false;
  };
  // IO thread (the certificate probe takes its time); then tells the UI thread.
  void ReportFailure(const FailedDocument& failed);
  void OnDocumentFailed(const FailedDocument& failed, const std::string& url, CefRefPtr<CefSSLInfo> sslInfo);
  void Navigate(const std::string& url, const std::string& engineFrameId);

  PageRuntime& runtime_;
  CefBrowserHost& host_;
  const PageLink& link_;
  PageFrames& frames_;

  // UI thread.
  std::string address_;
  std::set<std::string> loadingFrames_;  // engine frame ids navigated and not yet finished
  std::atomic<bool> isExplicitLoad_{false};

  mutable std::mutex mutex_;  // guards what the reader thread shares
  std::map<std::string, int> documentStatus_;  // by engine frame id
  // request id → engine frame id and address of document loads under way
  std::map<std::string, std::pair<std::string, std::string>> documentRequests_;
};

}  // namespace browser::page
