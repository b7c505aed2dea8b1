#pragma once

#include <json/value.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CefBrowser.h"
#include "CefClient.h"
#include "page/PageDevTools.h"
#include "page/PageFrame.h"
#include "page/PageFrames.h"
#include "page/PageInput.h"
#include "page/PageLink.h"
#include "page/PageLoads.h"
#include "page/PagePopups.h"
#include "page/PageQueries.h"
#include "page/PageRuntime.h"
#include "page/PageView.h"
#include "requests/InterceptedPage.h"
#include "requests/RequestInterceptor.h"

namespace browser::page {

// One windowless page: the program's CefBrowser and CefBrowserHost over one
// page target of the engine. It exists without an engine; it attaches to
// the engine when it needs to show or load a real address, and again after
// an engine restart or a renderer crash, restoring size, scale,
// visibility and address.
//
// The page owns its pieces, each with one job (PageLink, PageView,
// PageInput, PageLoads, PageQueries, PagePopups, PageDevTools, the request
// interceptor) and hands each engine event to the one it is for, on the
// thread the event table names. It keeps no state of its own: what the
// reader thread shares lives in PageLink (the sessions), PageLoads (the
// document loads) and PageView (the pictures), each under its own lock.
//
// The CefBrowser/CefBrowserHost calls: UI thread (CloseBrowser: any).
// OnEngineEvent: reader thread; it answers the reader's part there and
// hands the rest to the UI thread. Events of a session the page no longer
// has are dropped.
class PageBrowser : public CefBrowser,
                    public CefBrowserHost,
                    public PageFrame::Page,
                    public requests::InterceptedPage,
                    public std::enable_shared_from_this<PageBrowser> {
 public:
  // A page at `address` (program form; it loads once asked to).
  static CefRefPtr<PageBrowser> Create(PageRuntime& runtime, int id, CefRefPtr<CefClient> client, os::HWND parent,
                                       std::string address);
  // Use Create: the pieces need the page's shared pointer.
  PageBrowser(PageRuntime& runtime, int id, CefRefPtr<CefClient> client, os::HWND parent);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return shared_from_this(); }
  CefRefPtr<CefFrame> GetMainFrame() override { return frames_->Main(); }
  CefRefPtr<CefFrame> GetFrame(std::int64_t identifier) override;
  int GetIdentifier() const override { return id_; }
  bool IsSame(const CefRefPtr<CefBrowser>& other) const override;
  void StopLoad() override;
  bool SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return shared_from_this(); }
  CefRefPtr<CefClient> GetClient() override { return client_; }
  os::HWND GetWindowHandle() override { return parent_; }
  void CloseBrowser(bool forceClose) override;
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(cef_paint_element_type_t type) override;
  void SendKeyEvent(const CefKeyEvent& event) override;
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendFocusEvent(bool setFocus) override;
  void SendCaptureLostEvent() override;
  void ImeSetComposition(const std::u16string& text, const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacementRange, const CefRange& selectionRange) override;
  void ImeCommitText(const std::u16string& text, const CefRange& replacementRange, int relativeCursorPos) override;
  void ImeCancelComposition() override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings) override;

  // PageFrame::Page, and requests::InterceptedPage's Browser.
  CefRefPtr<CefBrowser> Browser() override { return shared_from_this(); }
  void LoadUrlInFrame(const PageFrame& frame, const std::string& url) override;
  void RunScriptInFrame(const PageFrame& frame, const std::string& code, const std::string& scriptUrl,
                        int startLine) override;
  void ViewSourceOf(const PageFrame& frame) override;

  // The runtime's side.
  bool NeedsEngine() const;
  // The engine went away; `isUnexpected` tells the page's renderer ended.
  void OnEngineLost(bool isUnexpected);
  // Closes without asking the client (runtime shutdown).
  void CloseNow();
  // Reader thread.
  void OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId);

  // requests::InterceptedPage
  CefRefPtr<CefFrame> FrameForEngineId(const std::string& engineFrameId, const std::string& sessionId) override;
  bool IsExplicitLoadPending() const override { return loads_->IsExplicitLoadPending(); }
  bool IsClosed() const override { return link_->IsClosed(); }

 private:
  void Initialize(std::string address);

  // UI thread.
  void Attach();
  void OnAttached();
  void Detach();

  // Engine events: each handler takes the event's params and session.
  using EventHandler = void (*)(PageBrowser& page, const Json::Value& params, const std::string& sessionId);
  enum class EventThread { kReader, kUi };
  struct EventRoute {
    EventThread thread;
    EventHandler handle;
  };
  static const std::map<std::string_view, EventRoute>& EventRoutes();
  // The handler `handle` of the piece `piece` (a member), or of the page itself.
  template <auto piece, auto handle>
  static void ToPiece(PageBrowser& page, const Json::Value& params, const std::string& sessionId);
  template <auto handle>
  static void ToPage(PageBrowser& page, const Json::Value& params, const std::string& sessionId);

  // Reader thread.
  void OnRequestPaused(const Json::Value& params, const std::string& sessionId);
  // UI thread.
  void OnBindingCalled(const Json::Value& params, const std::string& sessionId);
  void OnContextCreated(const Json::Value& params, const std::string& sessionId);
  void OnContextsCleared(const Json::Value& params, const std::string& sessionId);
  void OnFrameDetached(const Json::Value& params, const std::string& sessionId);
  void OnTargetCrashed(const Json::Value& params, const std::string& sessionId);

  PageRuntime& runtime_;
  const int id_;
  const CefRefPtr<CefClient> client_;
  const os::HWND parent_;
  // Made once by Create, in this order, and kept for the page's life.
  std::unique_ptr<PageFrames> frames_;
  std::unique_ptr<PageLink> link_;
  std::unique_ptr<PageView> view_;
  std::unique_ptr<PageInput> input_;
  std::unique_ptr<PageLoads> loads_;
  std::unique_ptr<PageQueries> queries_;
  std::unique_ptr<PagePopups> popups_;
  std::unique_ptr<PageDevTools> devTools_;
  std::unique_ptr<requests::RequestInterceptor> interceptor_;
};

}  // namespace browser::page
