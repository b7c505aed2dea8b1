#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CefClient.h"
#include "CefMessageRouter.h"

namespace browser_test {

using namespace browser;

// A client that records what the runtime tells it, with the program's
// usual answers (and a few switches tests flip). Every callback runs on the
// UI thread except those marked IO in CefClient.h, whose records are locked.
class BrowserTestClient : public CefClient,
                          public CefRenderHandler,
                          public CefLifeSpanHandler,
                          public CefLoadHandler,
                          public CefDisplayHandler,
                          public CefKeyboardHandler,
                          public CefRequestHandler,
                          public CefMessageRouterBrowserSide::Handler,
                          public std::enable_shared_from_this<BrowserTestClient> {
 public:
  struct LoadEnd {
    std::string url;
    int status;
    bool isMain;
  };
  struct LoadError {
    int code;
    std::string text;
    std::string url;
  };
  struct Console {
    std::string message;
    std::string source;
    int line;
  };
  struct Popup {
    std::string url;
    cef_window_open_disposition_t disposition;
  };
  struct Query {
    std::string request;
    bool persistent;
    std::int64_t frameIdentifier;
    std::string frameUrl;
  };

  static std::shared_ptr<BrowserTestClient> Make();
  ~BrowserTestClient() override;

  // CefClient
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return shared_from_this(); }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return shared_from_this(); }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return shared_from_this(); }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return shared_from_this(); }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return shared_from_this(); }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return shared_from_this(); }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, cef_process_id_t source,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefRenderHandler
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo& info) override;
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList&, const void* buffer, int width,
               int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser>, cef_cursor_type_t type) override { cursors.push_back(type); }
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const CefRange& range, const RectList& bounds) override {
    compositionRanges.push_back(range);
    compositionBounds = bounds;
  }
  bool StartDragging(CefRefPtr<CefBrowser>) override {
    ++dragStarts;
    return false;
  }

  // CefLifeSpanHandler
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url, const CefString&,
                     cef_window_open_disposition_t disposition, bool) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> created) override { browser = created; }
  void OnBeforeClose(CefRefPtr<CefBrowser> closing) override;

  // CefLoadHandler
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override;
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t code, const CefString& text,
                   const CefString& url) override;

  // CefDisplayHandler
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override {
    addresses.push_back(url);
  }
  bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& message, const CefString& source, int line) override;

  // CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, bool*) override;

  // CefRequestHandler
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request, bool) override;
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url,
                        cef_window_open_disposition_t disposition, bool) override;
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefRequestCallback>) override;
  bool OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, std::int64_t size,
                      CefRefPtr<CefRequestCallback> callback) override;
  bool OnCertificateError(CefRefPtr<CefBrowser>, cef_errorcode_t code, const CefString& url,
                          CefRefPtr<CefSSLInfo> sslInfo, CefRefPtr<CefRequestCallback>) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> dead, cef_termination_status_t status) override;

  // Query handler: "fail:..." fails with 5, "hold:..." stays pending,
  // "twice:..." answers twice, anything else succeeds with "echo:" + request.
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, std::int64_t queryId, const CefString& request,
               bool persistent, CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) override;
  void OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t queryId) override {
    cancelledQueries.push_back(queryId);
  }

  bool IsPixelsEmpty() const { return paintWidth == 0; }
  // B, G, R, A of a device pixel of the last paint.
  std::array<std::uint8_t, 4> PixelAt(int x, int y) const;

  // Settings.
  CefRect viewRect{0, 0, 320, 200};
  float deviceScale = 1.0f;
  bool cancelPopups = false;
  bool dropNewTabs = true;
  std::string blockedNavigation = "/blocked";
  std::string cancelledResource = "cancel-me";
  // IO thread: runs first for every resource request, with its address (a
  // test may hold the request there).
  std::function<void(const std::string& url)> onResourceLoad;
  std::int64_t grantedQuota = 20 << 20;
  int swallowedKey = 0;  // virtual key code OnPreKeyEvent keeps from the page

  // Records.
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefMessageRouterBrowserSide> router;
  bool isClosed = false;
  int paintCount = 0;
  int paintWidth = 0;
  int paintHeight = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::string> addresses;
  std::vector<LoadEnd> loadEnds;
  std::vector<LoadError> loadErrors;
  std::vector<Console> console;
  std::vector<Popup> popups;
  std::vector<Popup> newTabs;
  std::vector<cef_cursor_type_t> cursors;
  std::vector<cef_termination_status_t> terminations;
  std::vector<std::string> browsed;
  std::vector<cef_transition_type_t> browsedTransitions;  // one for each of `browsed`
  std::vector<Query> queries;
  std::vector<std::int64_t> cancelledQueries;
  std::vector<CefRefPtr<CefMessageRouterBrowserSide::Callback>> heldQueries;
  int dragStarts = 0;
  std::vector<CefRange> compositionRanges;
  RectList compositionBounds;
  struct CertificateError {
    int code;
    std::string url;
    cef_cert_status_t status;
    CefRefPtr<CefX509Certificate> certificate;
  };
  std::vector<CertificateError> certificateErrors;

  // IO records (locked).
  std::vector<std::string> Resources() const;
  std::vector<std::int64_t> QuotaQuestions() const;

 private:
  mutable std::mutex ioMutex_;
  std::vector<std::string> resources_;
  std::vector<std::int64_t> quotaQuestions_;
};

}  // namespace browser_test
