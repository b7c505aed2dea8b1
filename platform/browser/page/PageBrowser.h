#pragma once

#include <json/value.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CefBrowser.h"
#include "CefClient.h"
#include "page/ConsoleMessage.h"
#include "page/PagePictures.h"
#include "page/PageFrame.h"
#include "page/PageFrames.h"
#include "page/PageRuntime.h"
#include "page/PopupRequests.h"
#include "requests/InterceptedPage.h"
#include "requests/RequestInterceptor.h"

namespace browser::page {

// One windowless page: the program's CefBrowser and CefBrowserHost over one
// page target of the engine. It exists without an engine; it attaches to
// the engine when it needs to show or load a real address, and again after
// an engine restart or a renderer crash, restoring size, scale,
// visibility and address.
//
// The CefBrowser/CefBrowserHost calls: UI thread (CloseBrowser: any).
// OnEngineEvent: reader thread; it answers the IO part there and hands the
// rest to the UI thread. Answers and events of a session the browser no
// longer has are dropped.
class PageBrowser : public CefBrowser,
                    public CefBrowserHost,
                    public requests::InterceptedPage,
                    public std::enable_shared_from_this<PageBrowser> {
 public:
  PageBrowser(PageRuntime& runtime, int id, CefRefPtr<CefClient> client, os::HWND parent, std::string address);
  void Initialize();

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
  void ImeFinishComposingText(bool keepSelection) override;
  void ImeCancelComposition() override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings) override;

  // Frame requests (UI thread).
  void LoadUrlInFrame(const PageFrame& frame, const std::string& url);
  void RunScriptInFrame(const PageFrame& frame, const std::string& code, const std::string& scriptUrl, int startLine);
  void ViewSourceOf(const PageFrame& frame);

  // The runtime's side.
  bool NeedsEngine() const;
  bool IsClosed() const override { return isClosed_; }
  // The engine went away; `isUnexpected` tells the page's renderer ended.
  void OnEngineLost(bool isUnexpected);
  // Closes without asking the client (runtime shutdown).
  void CloseNow();
  // Reader thread.
  void OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId);

  // requests::InterceptedPage
  CefRefPtr<CefBrowser> Browser() override { return shared_from_this(); }
  CefRefPtr<CefFrame> FrameForEngineId(const std::string& engineFrameId, const std::string& sessionId) override;
  bool IsExplicitLoadPending() const override { return isExplicitLoad_; }

 private:
  enum class Link { kNone, kAttaching, kAttached, kCrashed };

  // Engine link (UI thread).
  void Attach();
  void OnTargetCreated(int generation, const std::string& targetId);
  void OnAttached(int generation, const std::string& sessionId);
  void OnSessionReady(int generation, const std::string& sessionId);
  void Detach();
  bool IsAttached() const { return link_ == Link::kAttached; }
  // Sends a command to the page session now, or after the attachment.
  void SendToPage(const std::string& method, const Json::Value& params);
  std::string PageSession() const;
  std::string TargetId() const;
  bool HasSession(const std::string& sessionId) const;
  void Navigate(const std::string& url, const std::string& engineFrameId);

  // Geometry and painting (UI thread).
  void ApplyMetrics();
  float DeviceScale();
  void StartScreencast();
  void StopScreencast();
  void RequestFreshFrame();
  void Paint();

  // Engine events: each handler takes the event's params and session.
  using EventHandler = void (PageBrowser::*)(const Json::Value& params, const std::string& sessionId);
  enum class EventThread { kReader, kUi };
  struct EventRoute {
    EventThread thread;
    EventHandler handle;
  };
  static const std::map<std::string_view, EventRoute>& EventRoutes();

  // Reader thread.
  void OnScreencastFrame(const Json::Value& params, const std::string& sessionId);
  void OnRequestPaused(const Json::Value& params, const std::string& sessionId);
  void OnRequestWillBeSent(const Json::Value& params, const std::string& sessionId);
  void OnResponseReceived(const Json::Value& params, const std::string& sessionId);
  void OnLoadingFailed(const Json::Value& params, const std::string& sessionId);
  void OnLoadingFinished(const Json::Value& params, const std::string& sessionId);
  void OnChildAttached(const Json::Value& params, const std::string& sessionId);
  void OnChildDetached(const Json::Value& params, const std::string& sessionId);
  void StorePicture(const std::string& base64Png);

  // UI thread, events.
  void OnFrameNavigated(const Json::Value& params, const std::string& sessionId);
  void OnSameDocumentNavigation(const Json::Value& params, const std::string& sessionId);
  void OnFrameStoppedLoading(const Json::Value& params, const std::string& sessionId);
  void OnFrameDetached(const Json::Value& params, const std::string& sessionId);
  void OnContextCreated(const Json::Value& params, const std::string& sessionId);
  void OnContextsCleared(const Json::Value& params, const std::string& sessionId);
  void OnBindingCalled(const Json::Value& params, const std::string& sessionId);
  void OnConsoleCall(const Json::Value& params, const std::string& sessionId);
  void OnException(const Json::Value& params, const std::string& sessionId);
  void OnWindowOpen(const Json::Value& params, const std::string& sessionId);
  void OpenPopup(const PopupRequests::Match& match);
  void OnTargetCrashed(const Json::Value& params, const std::string& sessionId);
  void OnDragIntercepted(const Json::Value& params, const std::string& sessionId);
  void OnDialogOpening(const Json::Value& params, const std::string& sessionId);
  void OnDomContentLoaded(const Json::Value& params, const std::string& sessionId);
  void OnDocumentFailed(const std::string& engineFrameId, const std::string& sessionId, const std::string& url,
                        const std::string& errorText, CefRefPtr<CefSSLInfo> sslInfo);
  // Answers a query of the frame at `place` in its page.
  bool AnswerQuery(const PageFrame::Place& place, std::int64_t queryId, bool isSuccess, int errorCode,
                   const std::string& text);
  void OpenInNewTab(CefRefPtr<CefFrame> frame, const std::string& url, cef_window_open_disposition_t disposition);
  void ReportConsole(const ConsoleMessage& message);

  PageRuntime& runtime_;
  const int id_;
  const CefRefPtr<CefClient> client_;
  const os::HWND parent_;
  std::unique_ptr<PageFrames> frames_;
  requests::RequestInterceptor interceptor_;
  PagePictures pictures_;

  // UI thread.
  std::string address_;  // the main frame's address, program form
  Link link_ = Link::kNone;
  bool isHidden_ = false;
  bool isClosed_ = false;
  bool isScreencasting_ = false;
  bool isFreshFrameRequested_ = false;
  std::atomic<bool> isExplicitLoad_{false};
  std::u16string composition_;
  CefMouseEvent lastPointer_;
  std::vector<std::pair<std::string, Json::Value>> waitingCommands_;
  std::set<std::string> loadingFrames_;  // engine frame ids navigated and not yet finished
  std::deque<std::string> consoleLog_;   // for the developer-tools page
  PopupRequests popups_;

  mutable std::mutex mutex_;  // guards what the reader thread shares
  std::string targetId_;
  std::string pageSession_;
  std::set<std::string> sessions_;
  std::map<std::string, int> documentStatus_;           // by engine frame id
  // request id → engine frame id and address of document loads under way
  std::map<std::string, std::pair<std::string, std::string>> documentRequests_;
};

}  // namespace browser::page
