#include "page/PageBrowser.h"

#include <cmath>
#include <cstdio>

#include "page/BindingMessage.h"
#include "requests/CertificateProbe.h"
#include "page/ConsoleMessage.h"
#include "page/DevToolsPage.h"
#include "page/InputEvents.h"
#include "JsonFields.h"
#include "requests/NetError.h"
#include "page/PageScript.h"
#include "page/QueryMessages.h"
#include "ShellOpen.h"
#include "requests/SslInfo.h"
#include "TextConversion.h"
#include "requests/X509Certificate.h"

namespace browser::page {

namespace {

constexpr auto kCertificateProbeTimeout = std::chrono::seconds{3};
// The developer-tools page's console: the last messages, each cut, so a
// flood keeps a few hundred KiB at most.
constexpr std::size_t kConsoleLogLines = 200;
constexpr std::size_t kConsoleLogLineBytes = 2048;
// The failure a query gets whose payload the program cannot read.
constexpr int kBadQuery = 400;

bool IsBlank(const std::string& url) { return url.empty() || url.starts_with("about:blank"); }

int Rounded(double value) { return static_cast<int>(std::lround(value)); }

Json::Value Object() { return Json::Value(Json::objectValue); }

// CSS cursor names → the pointer shapes the program knows.
cef_cursor_type_t CursorOf(const std::string& css) {
  static const std::map<std::string, cef_cursor_type_t> kCursors{
      {"pointer", CT_HAND},      {"crosshair", CT_CROSS},     {"text", CT_IBEAM},   {"vertical-text", CT_IBEAM},
      {"wait", CT_WAIT},         {"progress", CT_WAIT},       {"help", CT_HELP},    {"move", CT_MOVE},
      {"all-scroll", CT_MOVE},   {"not-allowed", CT_NOTALLOWED}, {"no-drop", CT_NOTALLOWED},
      {"grab", CT_GRAB},         {"grabbing", CT_GRAB},
  };
  const auto found = kCursors.find(css);
  return found == kCursors.end() ? CT_POINTER : found->second;
}

// A secure load that failed on its certificate stays cancelled whatever the
// handler answers.
class CancelledLoad : public CefRequestCallback {
 public:
  void Continue(bool) override {}
  void Cancel() override {}
};

// The engine lists a plain window.open as a window with all its bars; a
// window asked for without a tool bar, or as a pop-up, is a pop-up.
bool IsPopupWindow(const Json::Value& features) {
  bool hasToolbar = false;
  for (const Json::Value& feature : features) {
    const std::string text = feature.isString() ? feature.asString() : std::string();
    if (text == "popup" || text.starts_with("popup=")) {
      return true;
    }
    hasToolbar = hasToolbar || text == "toolbar";
  }
  return !hasToolbar;
}

}  // namespace

PageBrowser::PageBrowser(PageRuntime& runtime, int id, CefRefPtr<CefClient> client, os::HWND parent,
                         std::string address)
    : runtime_(runtime),
      id_(id),
      client_(std::move(client)),
      parent_(parent),
      interceptor_(runtime, *this),
      address_(std::move(address)) {}

void PageBrowser::Initialize() {
  frames_ = std::make_unique<PageFrames>(weak_from_this());
  frames_->Main()->SetURL(address_);
}

// ---- CefBrowser ----

CefRefPtr<CefFrame> PageBrowser::GetFrame(std::int64_t identifier) { return frames_->ByIdentifier(identifier); }

bool PageBrowser::IsSame(const CefRefPtr<CefBrowser>& other) const { return other && other->GetIdentifier() == id_; }

void PageBrowser::StopLoad() {
  if (IsAttached()) {
    runtime_.Send("Page.stopLoading", Object(), PageSession());
  }
}

bool PageBrowser::SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) {
  const std::optional<query_messages::Answer> answer =
      message && target == PID_RENDERER ? query_messages::DecodeAnswer(*message) : std::nullopt;
  const CefRefPtr<PageFrame> frame = answer ? frames_->ByIdentifier(answer->place.frameIdentifier) : nullptr;
  if (!frame) {
    return false;
  }
  const PageFrame::Place place = frame->GetPlace();
  if (place.contextId == 0 || place.contextId != answer->place.contextId) {
    return false;  // the frame navigated away since it asked
  }
  return AnswerQuery(place, answer->place.queryId, answer->isSuccess, answer->errorCode, answer->text);
}

// ---- CefBrowserHost ----

void PageBrowser::CloseBrowser(bool forceClose) {
  if (!runtime_.Ui().IsUiThread()) {
    runtime_.Ui().Post([self = shared_from_this(), forceClose] { self->CloseBrowser(forceClose); });
    return;
  }
  if (isClosed_) {
    return;
  }
  if (const auto lifeSpan = client_->GetLifeSpanHandler()) {
    lifeSpan->DoClose(shared_from_this());
  }
  CloseNow();
}

void PageBrowser::CloseNow() {
  if (isClosed_) {
    return;
  }
  isClosed_ = true;
  Detach();
  runtime_.RemoveBrowser(id_);
  auto self = shared_from_this();
  runtime_.Ui().Post([self] {
    if (const auto lifeSpan = self->client_->GetLifeSpanHandler()) {
      lifeSpan->OnBeforeClose(self);
    }
  });
  runtime_.UpdateIdle();
}

void PageBrowser::WasResized() { ApplyMetrics(); }

void PageBrowser::NotifyScreenInfoChanged() { ApplyMetrics(); }

void PageBrowser::WasHidden(bool hidden) {
  if (isClosed_ || hidden == isHidden_) {
    return;
  }
  isHidden_ = hidden;
  if (hidden) {
    StopScreencast();
  } else if (IsAttached()) {
    // A page that does not change sends no frame: a shown browser asks for
    // its picture at once rather than staying empty until the page moves.
    StartScreencast();
    RequestFreshFrame();
  } else if (NeedsEngine()) {
    Attach();
  }
  runtime_.UpdateIdle();
}

void PageBrowser::Invalidate(cef_paint_element_type_t type) {
  if (type != PET_VIEW || isClosed_) {
    return;
  }
  // The last picture is the page as it is: the screencast sends a new one
  // whenever the page changes, and size, scale and visibility changes ask
  // for one. Asking again here would answer every repaint of the host with
  // a fresh picture, which paints the host again, and round.
  if (pictures_.Last().IsEmpty()) {
    RequestFreshFrame();
    return;
  }
  Paint();
}

void PageBrowser::SendKeyEvent(const CefKeyEvent& event) {
  if (isClosed_) {
    return;
  }
  if (const auto keyboard = client_->GetKeyboardHandler()) {
    bool isShortcut = false;
    if (keyboard->OnPreKeyEvent(shared_from_this(), event, &isShortcut)) {
      return;
    }
  }
  if (IsAttached()) {
    runtime_.Send("Input.dispatchKeyEvent", InputEvents::Key(event), PageSession());
  }
}

void PageBrowser::SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                                      int clickCount) {
  if (IsAttached()) {
    runtime_.Send("Input.dispatchMouseEvent", InputEvents::MouseButton(event, type, mouseUp, clickCount),
                  PageSession());
  }
}

void PageBrowser::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  lastPointer_ = event;
  if (IsAttached()) {
    runtime_.Send("Input.dispatchMouseEvent", InputEvents::MouseMove(event, mouseLeave), PageSession());
  }
}

void PageBrowser::SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) {
  if (IsAttached()) {
    runtime_.Send("Input.dispatchMouseEvent", InputEvents::MouseWheel(event, deltaX, deltaY), PageSession());
  }
}

void PageBrowser::SendFocusEvent(bool setFocus) {
  Json::Value params = Object();
  params["enabled"] = setFocus;
  SendToPage("Emulation.setFocusEmulationEnabled", params);
}

void PageBrowser::SendCaptureLostEvent() {
  // The engine keeps no pointer capture of its own: a release outside the
  // view would arrive as a normal mouse event.
}

void PageBrowser::ImeSetComposition(const std::u16string& text, const std::vector<CefCompositionUnderline>&,
                                    const CefRange& replacementRange, const CefRange& selectionRange) {
  composition_ = text;
  Json::Value params = Object();
  params["text"] = os::WideToUtf8(os::Utf16ToWide(text));
  params["selectionStart"] = selectionRange.from;
  params["selectionEnd"] = selectionRange.to;
  if (replacementRange != kInvalidRange) {
    params["replacementStart"] = replacementRange.from;
    params["replacementEnd"] = replacementRange.to;
  }
  if (IsAttached()) {
    runtime_.Send("Input.imeSetComposition", params, PageSession());
  }
}

void PageBrowser::ImeCommitText(const std::u16string& text, const CefRange&, int) {
  composition_.clear();
  Json::Value params = Object();
  params["text"] = os::WideToUtf8(os::Utf16ToWide(text));
  if (IsAttached()) {
    runtime_.Send("Input.insertText", params, PageSession());
  }
}

void PageBrowser::ImeFinishComposingText(bool) {
  if (!composition_.empty()) {
    ImeCommitText(composition_, kInvalidRange, 0);
  }
}

void PageBrowser::ImeCancelComposition() {
  composition_.clear();
  Json::Value params = Object();
  params["text"] = "";
  params["selectionStart"] = 0;
  params["selectionEnd"] = 0;
  if (IsAttached()) {
    runtime_.Send("Input.imeSetComposition", params, PageSession());
  }
}

// The headless engine carries no developer-tools front-end, so the tools
// are a page of our own: the document's live DOM as it is now, and the
// page's recent console messages.
void PageBrowser::ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&) {
  if (!IsAttached()) {
    return;
  }
  Json::Value params = Object();
  params["expression"] = "document.documentElement ? document.documentElement.outerHTML : ''";
  params["returnByValue"] = true;
  runtime_.Call("Runtime.evaluate", params, PageSession(),
                [weak = weak_from_this()](const Json::Value& result, const std::string&) {
                  const auto self = weak.lock();
                  if (!self) {
                    return;
                  }
                  const std::string dom = json::Text(json::Field(result, "result"), "value");
                  self->runtime_.OpenPageWindow(DevToolsPage::Build(self->address_, dom, self->consoleLog_),
                                                "DevTools", self->parent_);
                });
}

// ---- frames ----

void PageBrowser::LoadUrlInFrame(const PageFrame& frame, const std::string& url) {
  if (isClosed_) {
    return;
  }
  if (!frame.IsMain()) {
    if (IsAttached()) {
      Navigate(url, frame.GetPlace().engineFrameId);
    }
    return;
  }
  address_ = url;
  isExplicitLoad_ = true;
  if (IsAttached()) {
    Navigate(url, {});
  } else if (!IsBlank(url)) {
    Attach();  // the load waits for the page target; a blank page needs none
  }
  runtime_.UpdateIdle();
}

void PageBrowser::RunScriptInFrame(const PageFrame& frame, const std::string& code, const std::string& scriptUrl,
                                   int startLine) {
  const PageFrame::Place place = frame.GetPlace();
  Json::Value params = Object();
  params["expression"] = scriptUrl.empty() ? code : code + "\n//# sourceURL=" + scriptUrl;
  (void)startLine;  // the engine numbers the script's lines from its own start
  if (place.contextId != 0) {
    params["contextId"] = place.contextId;
  }
  if (IsAttached() && !place.sessionId.empty()) {
    runtime_.Send("Runtime.evaluate", params, place.sessionId);
  } else if (frame.IsMain()) {
    SendToPage("Runtime.evaluate", params);
  }
}

void PageBrowser::ViewSourceOf(const PageFrame& frame) {
  runtime_.OpenPageWindow("view-source:" + frame.GetURL(), "view-source", parent_);
}

CefRefPtr<CefFrame> PageBrowser::FrameForEngineId(const std::string& engineFrameId, const std::string& sessionId) {
  return frames_->ByEngineId(engineFrameId, sessionId);
}

// ---- engine link ----

bool PageBrowser::NeedsEngine() const { return !isClosed_ && !isHidden_ && !IsBlank(address_); }

void PageBrowser::Attach() {
  if (isClosed_ || link_ == Link::kAttaching || link_ == Link::kAttached) {
    return;
  }
  if (link_ == Link::kCrashed) {
    Detach();
  }
  if (!runtime_.EnsureEngine(DeviceScale())) {
    return;
  }
  link_ = Link::kAttaching;
  interceptor_.ForgetOrigins();
  Json::Value params = Object();
  params["url"] = "about:blank";
  const int generation = runtime_.EngineGeneration();
  runtime_.Call("Target.createTarget", params, {},
                [weak = weak_from_this(), generation](const Json::Value& result, const std::string&) {
                  if (const auto self = weak.lock()) {
                    self->OnTargetCreated(generation, json::Text(result, "targetId"));
                  }
                });
}

void PageBrowser::OnTargetCreated(int generation, const std::string& targetId) {
  if (generation != runtime_.EngineGeneration() || targetId.empty()) {
    return;
  }
  if (link_ != Link::kAttaching) {
    // Closed or detached while the target was made: it is nobody's.
    Json::Value close = Object();
    close["targetId"] = targetId;
    runtime_.Send("Target.closeTarget", close);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    targetId_ = targetId;
  }
  Json::Value params = Object();
  params["targetId"] = targetId;
  params["flatten"] = true;
  runtime_.Call("Target.attachToTarget", params, {},
                [weak = weak_from_this(), generation](const Json::Value& result, const std::string&) {
                  if (const auto self = weak.lock()) {
                    self->OnAttached(generation, json::Text(result, "sessionId"));
                  }
                });
}

void PageBrowser::OnAttached(int generation, const std::string& sessionId) {
  if (generation != runtime_.EngineGeneration() || link_ != Link::kAttaching || sessionId.empty()) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    pageSession_ = sessionId;
    sessions_ = {sessionId};
  }
  frames_->MoveTo(TargetId(), sessionId);
  runtime_.BindSession(sessionId, weak_from_this());
  runtime_.SetUpSession(sessionId, true, [this, self = shared_from_this(), generation, sessionId] {
    runtime_.Ui().Post([self, generation, sessionId] { self->OnSessionReady(generation, sessionId); });
  });
}

void PageBrowser::OnSessionReady(int generation, const std::string& sessionId) {
  if (generation != runtime_.EngineGeneration() || link_ != Link::kAttaching || sessionId != PageSession()) {
    return;
  }
  link_ = Link::kAttached;
  ApplyMetrics();
  if (!isHidden_) {
    StartScreencast();
  }
  if (!IsBlank(address_)) {
    Navigate(address_, {});
  }
  for (auto& [method, params] : waitingCommands_) {
    runtime_.Send(method, params, sessionId);
  }
  waitingCommands_.clear();
}

void PageBrowser::Detach() {
  std::set<std::string> sessions;
  std::string targetId;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
    targetId.swap(targetId_);
    pageSession_.clear();
    documentStatus_.clear();
    documentRequests_.clear();
  }
  pictures_.DropPending();
  for (const std::string& session : sessions) {
    runtime_.UnbindSession(session);
  }
  if (!targetId.empty()) {
    Json::Value params = Object();
    params["targetId"] = targetId;
    runtime_.Send("Target.closeTarget", params);
  }
  frames_->MoveTo({}, {});
  link_ = Link::kNone;
  isScreencasting_ = false;
  isFreshFrameRequested_ = false;
  loadingFrames_.clear();
  waitingCommands_.clear();
}

void PageBrowser::OnEngineLost(bool isUnexpected) {
  const bool wasLinked = link_ == Link::kAttached || link_ == Link::kAttaching;
  {
    std::lock_guard lock(mutex_);
    targetId_.clear();  // the engine took its targets with it
  }
  Detach();
  if (isUnexpected && wasLinked && !isClosed_) {
    if (const auto handler = client_->GetRequestHandler()) {
      handler->OnRenderProcessTerminated(shared_from_this(), TS_ABNORMAL_TERMINATION);
    }
  }
}

void PageBrowser::SendToPage(const std::string& method, const Json::Value& params) {
  if (IsAttached()) {
    runtime_.Send(method, params, PageSession());
  } else if (link_ == Link::kAttaching) {
    waitingCommands_.emplace_back(method, params);
  }
}

std::string PageBrowser::TargetId() const {
  std::lock_guard lock(mutex_);
  return targetId_;
}

std::string PageBrowser::PageSession() const {
  std::lock_guard lock(mutex_);
  return pageSession_;
}

bool PageBrowser::HasSession(const std::string& sessionId) const {
  std::lock_guard lock(mutex_);
  return sessions_.contains(sessionId);
}

void PageBrowser::Navigate(const std::string& url, const std::string& engineFrameId) {
  Json::Value params = Object();
  params["url"] = runtime_.Schemes().ToEngineAddress(url);
  params["transitionType"] = "typed";
  if (!engineFrameId.empty()) {
    params["frameId"] = engineFrameId;
  }
  runtime_.Send("Page.navigate", params, PageSession());
}

// ---- geometry and painting ----

void PageBrowser::ApplyMetrics() {
  const auto render = client_->GetRenderHandler();
  if (!render || isClosed_) {
    return;
  }
  CefRect view;
  render->GetViewRect(shared_from_this(), view);
  const float scale = DeviceScale();
  const int width = std::max(view.width, 1);
  const int height = std::max(view.height, 1);
  pictures_.SetDeviceSize(Rounded(width * static_cast<double>(scale)), Rounded(height * static_cast<double>(scale)));
  if (!IsAttached()) {
    return;
  }
  Json::Value params = Object();
  params["width"] = width;
  params["height"] = height;
  // The engine's own scale: its pictures are scaled to this page's device size.
  params["deviceScaleFactor"] = runtime_.EngineScale();
  params["mobile"] = false;
  runtime_.Send("Emulation.setDeviceMetricsOverride", params, PageSession());
  if (isScreencasting_) {
    // The screencast sends only changes; a page that looks the same at the
    // new size would leave the old picture standing.
    StartScreencast();
    RequestFreshFrame();
  }
}

float PageBrowser::DeviceScale() {
  const auto render = client_->GetRenderHandler();
  CefScreenInfo screen;
  if (!render || !render->GetScreenInfo(shared_from_this(), screen) || screen.device_scale_factor <= 0) {
    return 1.0f;
  }
  return screen.device_scale_factor;
}

void PageBrowser::StartScreencast() {
  if (!IsAttached()) {
    return;
  }
  Json::Value params = Object();
  params["format"] = "png";
  const auto [width, height] = pictures_.DeviceSize();
  params["maxWidth"] = width;
  params["maxHeight"] = height;
  params["everyNthFrame"] = 1;
  isScreencasting_ = true;
  runtime_.Send("Page.startScreencast", params, PageSession());
}

void PageBrowser::StopScreencast() {
  if (isScreencasting_ && IsAttached()) {
    runtime_.Send("Page.stopScreencast", Object(), PageSession());
  }
  isScreencasting_ = false;
}

void PageBrowser::RequestFreshFrame() {
  if (!IsAttached() || isHidden_ || isFreshFrameRequested_) {
    return;
  }
  isFreshFrameRequested_ = true;
  Json::Value params = Object();
  params["format"] = "png";
  params["fromSurface"] = true;
  const int generation = runtime_.EngineGeneration();
  runtime_.Send("Page.captureScreenshot", params, PageSession(),
                [weak = weak_from_this(), generation, this](const Json::Value& result, const std::string&) {
                  const auto self = weak.lock();
                  if (!self || generation != runtime_.EngineGeneration()) {
                    return;
                  }
                  StorePicture(json::Text(result, "data"));
                  runtime_.Ui().Post([self] { self->isFreshFrameRequested_ = false; });
                });
}

void PageBrowser::StorePicture(const std::string& base64Png) {
  if (pictures_.Store(base64Png)) {
    runtime_.Ui().Post([self = shared_from_this()] {
      // A newer picture's task may have painted this one already.
      if (!self->isClosed_ && self->pictures_.TakeNewest()) {
        self->Paint();
      }
    });
  }
}

void PageBrowser::Paint() {
  const PaintFrame& picture = pictures_.Last();
  if (const auto render = client_->GetRenderHandler()) {
    render->OnPaint(shared_from_this(), PET_VIEW, {CefRect{0, 0, picture.width, picture.height}},
                    picture.pixels.data(), picture.width, picture.height);
  }
}

// ---- reader thread ----

// Every engine event a page handles, with the thread it is handled on: the
// reader's own bookkeeping, or a task for the UI thread. Any other event is
// not the page's business and is dropped where it arrives.
const std::map<std::string_view, PageBrowser::EventRoute>& PageBrowser::EventRoutes() {
  using enum EventThread;
  static const std::map<std::string_view, EventRoute> kRoutes{
      {"Page.screencastFrame", {kReader, &PageBrowser::OnScreencastFrame}},
      {"Fetch.requestPaused", {kReader, &PageBrowser::OnRequestPaused}},
      {"Network.requestWillBeSent", {kReader, &PageBrowser::OnRequestWillBeSent}},
      {"Network.responseReceived", {kReader, &PageBrowser::OnResponseReceived}},
      {"Network.loadingFailed", {kReader, &PageBrowser::OnLoadingFailed}},
      {"Network.loadingFinished", {kReader, &PageBrowser::OnLoadingFinished}},
      {"Target.attachedToTarget", {kReader, &PageBrowser::OnChildAttached}},
      {"Target.detachedFromTarget", {kReader, &PageBrowser::OnChildDetached}},
      {"Page.frameNavigated", {kUi, &PageBrowser::OnFrameNavigated}},
      {"Page.navigatedWithinDocument", {kUi, &PageBrowser::OnSameDocumentNavigation}},
      {"Page.frameStoppedLoading", {kUi, &PageBrowser::OnFrameStoppedLoading}},
      {"Page.frameDetached", {kUi, &PageBrowser::OnFrameDetached}},
      {"Runtime.executionContextCreated", {kUi, &PageBrowser::OnContextCreated}},
      {"Runtime.executionContextsCleared", {kUi, &PageBrowser::OnContextsCleared}},
      {"Runtime.bindingCalled", {kUi, &PageBrowser::OnBindingCalled}},
      {"Runtime.consoleAPICalled", {kUi, &PageBrowser::OnConsoleCall}},
      {"Runtime.exceptionThrown", {kUi, &PageBrowser::OnException}},
      {"Page.windowOpen", {kUi, &PageBrowser::OnWindowOpen}},
      {"Inspector.targetCrashed", {kUi, &PageBrowser::OnTargetCrashed}},
      {"Input.dragIntercepted", {kUi, &PageBrowser::OnDragIntercepted}},
      {"Page.javascriptDialogOpening", {kUi, &PageBrowser::OnDialogOpening}},
      {"Page.domContentEventFired", {kUi, &PageBrowser::OnDomContentLoaded}},
  };
  return kRoutes;
}

void PageBrowser::OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId) {
  const auto found = EventRoutes().find(method);
  if (found == EventRoutes().end() || !HasSession(sessionId)) {
    return;
  }
  const auto handle = found->second.handle;
  if (found->second.thread == EventThread::kReader) {
    (this->*handle)(params, sessionId);
    return;
  }
  runtime_.Ui().Post([self = shared_from_this(), handle, params, sessionId] {
    if (self->HasSession(sessionId) && !self->isClosed_) {
      (self.get()->*handle)(params, sessionId);
    }
  });
}

void PageBrowser::OnRequestPaused(const Json::Value& params, const std::string& sessionId) {
  interceptor_.OnRequestPaused(params, sessionId);
}

void PageBrowser::OnRequestWillBeSent(const Json::Value& params, const std::string&) {
  if (json::Text(params, "type") == "Document") {
    std::lock_guard lock(mutex_);
    documentRequests_[json::Text(params, "requestId")] = {json::Text(params, "frameId"),
                                                          json::Text(json::Field(params, "request"), "url")};
  }
}

void PageBrowser::OnLoadingFinished(const Json::Value& params, const std::string&) {
  std::lock_guard lock(mutex_);
  documentRequests_.erase(json::Text(params, "requestId"));
}

void PageBrowser::OnChildDetached(const Json::Value& params, const std::string&) {
  const std::string child = json::Text(params, "sessionId");
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(child);
  }
  runtime_.UnbindSession(child);
}

void PageBrowser::OnScreencastFrame(const Json::Value& params, const std::string& sessionId) {
  Json::Value ack = Object();
  ack["sessionId"] = json::Integer(params, "sessionId");
  runtime_.Send("Page.screencastFrameAck", ack, sessionId);
  StorePicture(json::Text(params, "data"));
}

// A frame of another process (an out-of-process iframe) gets a session of
// its own with the same set-up, so queries, requests and console messages
// work there too. Other targets a page would open are not kept.
void PageBrowser::OnChildAttached(const Json::Value& params, const std::string&) {
  const std::string child = json::Text(params, "sessionId");
  const Json::Value& info = json::Field(params, "targetInfo");
  const std::string type = json::Text(info, "type");
  if (child.empty()) {
    return;
  }
  if (type == "page") {
    Json::Value close = Object();
    close["targetId"] = json::Text(info, "targetId");
    runtime_.Send("Target.closeTarget", close);
    return;
  }
  if (type == "iframe") {
    {
      std::lock_guard lock(mutex_);
      sessions_.insert(child);
    }
    runtime_.BindSession(child, weak_from_this());
    frames_->ByEngineId(json::Text(info, "targetId"), child)->SetPlace(child, json::Text(info, "targetId"));
    runtime_.SetUpSession(child, false, [this, keepAlive = shared_from_this(), child] {
      runtime_.Send("Runtime.runIfWaitingForDebugger", Object(), child);
    });
    return;
  }
  runtime_.Send("Runtime.runIfWaitingForDebugger", Object(), child);
}

void PageBrowser::OnResponseReceived(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& response = json::Field(params, "response");
  const std::string engineFrameId = json::Text(params, "frameId");
  if (json::Text(params, "type") == "Document") {
    std::lock_guard lock(mutex_);
    documentStatus_[engineFrameId] = static_cast<int>(json::Integer(response, "status"));
  }
  const auto handler = client_->GetRequestHandler();
  if (!handler) {
    return;
  }
  Json::Value request = Object();
  request["url"] = json::Text(response, "url");
  request["method"] = "GET";
  request["headers"] = json::Field(response, "requestHeaders");
  auto pageRequest =
      requests::PageRequest::FromProtocol(request, runtime_.Schemes().ToProgramAddress(json::Text(response, "url")), TT_LINK);
  auto pageResponse = std::make_shared<requests::PageResponse>();
  pageResponse->SetStatus(static_cast<int>(json::Integer(response, "status")));
  pageResponse->SetMimeType(json::Text(response, "mimeType"));
  runtime_.Io().Post([self = shared_from_this(), handler, frame = frames_->ByEngineId(engineFrameId, sessionId),
                      pageRequest, pageResponse] { handler->OnResourceResponse(self, frame, pageRequest, pageResponse); });
}

void PageBrowser::OnLoadingFailed(const Json::Value& params, const std::string& sessionId) {
  std::string engineFrameId;
  std::string engineUrl;
  {
    std::lock_guard lock(mutex_);
    const auto found = documentRequests_.find(json::Text(params, "requestId"));
    if (found == documentRequests_.end()) {
      return;
    }
    std::tie(engineFrameId, engineUrl) = found->second;
    documentRequests_.erase(found);
  }
  const std::string errorText = json::Text(params, "errorText");
  const bool isMain = frames_->ByEngineId(engineFrameId, sessionId)->IsMain();
  // The certificate probe takes its time on the IO thread, not the reader's.
  runtime_.Io().Post([self = shared_from_this(), engineFrameId, sessionId, engineUrl, errorText, isMain] {
    const cef_errorcode_t code = requests::NetError::CodeOf(errorText);
    CefRefPtr<CefSSLInfo> sslInfo;
    std::string host;
    int port = 0;
    if (isMain && requests::NetError::IsCertificateError(code) && requests::CertificateProbe::SplitAddress(engineUrl, host, port)) {
      sslInfo = std::make_shared<requests::SslInfo>(
          requests::NetError::CertStatusOf(code),
          requests::X509Certificate::FromDerChain(requests::CertificateProbe::FetchChain(host, port, kCertificateProbeTimeout)));
    }
    const std::string url = self->runtime_.Schemes().ToProgramAddress(engineUrl);
    self->runtime_.Ui().Post([self, engineFrameId, sessionId, url, errorText, sslInfo] {
      if (!self->isClosed_) {
        self->OnDocumentFailed(engineFrameId, sessionId, url, errorText, sslInfo);
      }
    });
  });
}

// ---- UI thread, events ----

void PageBrowser::OnContextsCleared(const Json::Value&, const std::string& sessionId) {
  frames_->ClearContexts(sessionId);
}

void PageBrowser::OnConsoleCall(const Json::Value& params, const std::string&) {
  ReportConsole(ConsoleMessage::FromConsoleCall(params));
}

void PageBrowser::OnException(const Json::Value& params, const std::string&) {
  ReportConsole(ConsoleMessage::FromException(params));
}

// A dialog would stop the page for good: nobody can see it.
void PageBrowser::OnDialogOpening(const Json::Value& params, const std::string& sessionId) {
  Json::Value answer = Object();
  answer["accept"] = json::Text(params, "type") != "beforeunload";
  runtime_.Send("Page.handleJavaScriptDialog", answer, sessionId);
}

void PageBrowser::OnDomContentLoaded(const Json::Value&, const std::string& sessionId) {
  if (sessionId != PageSession() || !client_->GetDisplayHandler()) {
    return;
  }
  Json::Value title = Object();
  title["expression"] = "document.title";
  runtime_.Call("Runtime.evaluate", title, sessionId,
                [weak = weak_from_this()](const Json::Value& result, const std::string&) {
                  const auto self = weak.lock();
                  if (self && !self->isClosed_) {
                    if (const auto handler = self->client_->GetDisplayHandler()) {
                      handler->OnTitleChange(self, json::Text(json::Field(result, "result"), "value"));
                    }
                  }
                });
}

void PageBrowser::OnFrameNavigated(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& engineFrame = json::Field(params, "frame");
  const std::string engineFrameId = json::Text(engineFrame, "id");
  const auto frame = frames_->ByEngineId(engineFrameId, sessionId);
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
  auto self = shared_from_this();
  if (const auto display = client_->GetDisplayHandler()) {
    display->OnAddressChange(self, frame, url);
  }
  if (const auto load = client_->GetLoadHandler()) {
    load->OnLoadStart(self, frame, transition);
  }
  runtime_.UpdateIdle();
}

void PageBrowser::OnSameDocumentNavigation(const Json::Value& params, const std::string& sessionId) {
  const auto frame = frames_->ByEngineId(json::Text(params, "frameId"), sessionId);
  const std::string url = runtime_.Schemes().ToProgramAddress(json::Text(params, "url"));
  frame->SetURL(url);
  if (frame->IsMain()) {
    address_ = url;
  }
  if (const auto display = client_->GetDisplayHandler()) {
    display->OnAddressChange(shared_from_this(), frame, url);
  }
}

void PageBrowser::OnFrameStoppedLoading(const Json::Value& params, const std::string& sessionId) {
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
  if (const auto load = client_->GetLoadHandler()) {
    load->OnLoadEnd(shared_from_this(), frames_->ByEngineId(engineFrameId, sessionId), status);
  }
}

void PageBrowser::OnFrameDetached(const Json::Value& params, const std::string&) {
  const std::string engineFrameId = json::Text(params, "frameId");
  if (json::Text(params, "reason") == "swap") {
    return;  // the frame moves to another process and lives on there
  }
  frames_->Remove(engineFrameId);
}

void PageBrowser::OnContextCreated(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& context = json::Field(params, "context");
  const Json::Value& auxData = json::Field(context, "auxData");
  if (!json::Flag(auxData, "isDefault")) {
    return;
  }
  const auto frame = frames_->ByEngineId(json::Text(auxData, "frameId"), sessionId);
  if (frame->GetPlace().sessionId != sessionId) {
    frame->SetPlace(sessionId, json::Text(auxData, "frameId"));
  }
  frame->SetContext(static_cast<int>(json::Integer(context, "id")), json::Text(context, "origin"));
}

void PageBrowser::OnBindingCalled(const Json::Value& params, const std::string& sessionId) {
  const std::string payload = json::Text(params, "payload");
  if (json::Text(params, "name") != runtime_.BindingName()) {
    return;
  }
  const int contextId = static_cast<int>(json::Integer(params, "executionContextId"));
  const CefRefPtr<PageFrame> frame = frames_->ByContext(sessionId, contextId);
  if (!frame) {
    return;
  }
  BindingMessage::Failure failure;
  const std::optional<BindingMessage> message = BindingMessage::Read(payload, failure);
  if (!message) {
    std::fprintf(stderr, "emberwatch: a page's query of %s refused: %s\n", frame->GetSecurityOrigin().c_str(),
                 failure.reason.c_str());
    if (failure.queryId > 0) {
      AnswerQuery(frame->GetPlace(), failure.queryId, false, kBadQuery, "bad query");
    }
    return;
  }
  auto self = shared_from_this();
  switch (message->kind) {
    case BindingMessage::Kind::kQuery:
      client_->OnProcessMessageReceived(
          self, PID_RENDERER,
          query_messages::Encode(query_messages::Query{
              {frame->GetIdentifier(), contextId, message->queryId}, message->request, message->isPersistent}));
      break;
    case BindingMessage::Kind::kCancel:
      client_->OnProcessMessageReceived(
          self, PID_RENDERER,
          query_messages::Encode(query_messages::Cancel{{frame->GetIdentifier(), contextId, message->queryId}}));
      break;
    case BindingMessage::Kind::kCursor:
      if (const auto render = client_->GetRenderHandler()) {
        render->OnCursorChange(self, CursorOf(message->cursor));
      }
      break;
    case BindingMessage::Kind::kComposition:
      if (const auto render = client_->GetRenderHandler()) {
        render->OnImeCompositionRangeChanged(self, message->range, message->bounds);
      }
      break;
    case BindingMessage::Kind::kOpening:
      if (auto match = popups_.OnOpening(message->url, frame)) {
        OpenPopup(*match);
      }
      break;
    case BindingMessage::Kind::kOpen:
      OpenInNewTab(frame, runtime_.Schemes().ToProgramAddress(message->url),
                   message->isForeground ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_BACKGROUND_TAB);
      break;
  }
}

bool PageBrowser::AnswerQuery(const PageFrame::Place& place, std::int64_t queryId, bool isSuccess, int errorCode,
                              const std::string& text) {
  Json::Value params = Object();
  params["expression"] = PageScript::Answer(runtime_.AnswerName(), queryId, isSuccess, errorCode, text);
  params["contextId"] = place.contextId;
  return runtime_.Send("Runtime.evaluate", params, place.sessionId);
}

void PageBrowser::OpenInNewTab(CefRefPtr<CefFrame> frame, const std::string& url,
                               cef_window_open_disposition_t disposition) {
  auto self = shared_from_this();
  if (const auto handler = client_->GetRequestHandler()) {
    if (handler->OnOpenURLFromTab(self, frame, url, disposition, true)) {
      return;
    }
  }
  const auto lifeSpan = client_->GetLifeSpanHandler();
  if (lifeSpan && lifeSpan->OnBeforePopup(self, frame, url, {}, disposition, true)) {
    return;
  }
  os::ShellOpen(url);
}

void PageBrowser::ReportConsole(const ConsoleMessage& message) {
  consoleLog_.push_back(message.text.substr(0, kConsoleLogLineBytes));
  if (consoleLog_.size() > kConsoleLogLines) {
    consoleLog_.pop_front();
  }
  if (const auto display = client_->GetDisplayHandler()) {
    display->OnConsoleMessage(shared_from_this(), message.text, runtime_.Schemes().ToProgramAddress(message.source),
                              message.line);
  }
}

void PageBrowser::OnWindowOpen(const Json::Value& params, const std::string&) {
  PopupRequests::Request request{
      json::Text(params, "url"), json::Text(params, "windowName"),
      IsPopupWindow(json::Field(params, "windowFeatures")) ? WOD_NEW_POPUP : WOD_NEW_FOREGROUND_TAB};
  if (auto match = popups_.OnWindowOpen(std::move(request), json::Flag(params, "userGesture"))) {
    OpenPopup(*match);
  }
}

// Only a click of the player's opens anything, and the handler hears which
// frame asked.
void PageBrowser::OpenPopup(const PopupRequests::Match& match) {
  const std::string url = runtime_.Schemes().ToProgramAddress(match.request.url);
  const auto lifeSpan = client_->GetLifeSpanHandler();
  if (lifeSpan && lifeSpan->OnBeforePopup(shared_from_this(), match.opener, url, match.request.windowName,
                                          match.request.disposition, true)) {
    return;
  }
  os::ShellOpen(url);
}

void PageBrowser::OnTargetCrashed(const Json::Value&, const std::string&) {
  link_ = Link::kCrashed;
  isScreencasting_ = false;
  loadingFrames_.clear();
  if (const auto handler = client_->GetRequestHandler()) {
    handler->OnRenderProcessTerminated(shared_from_this(), TS_PROCESS_CRASHED);
  }
}

// The page's drag is the program's to carry; it never does (there is no
// drop target outside the page to carry it to), so whatever it answers, the
// drag ends as cancelled where the pointer is.
void PageBrowser::OnDragIntercepted(const Json::Value& params, const std::string&) {
  if (const auto render = client_->GetRenderHandler()) {
    render->StartDragging(shared_from_this());
  }
  Json::Value cancel = Object();
  cancel["type"] = "dragCancel";
  cancel["x"] = lastPointer_.x;
  cancel["y"] = lastPointer_.y;
  cancel["data"] = json::Field(params, "data");
  runtime_.Send("Input.dispatchDragEvent", cancel, PageSession());
}

void PageBrowser::OnDocumentFailed(const std::string& engineFrameId, const std::string& sessionId,
                                   const std::string& url, const std::string& errorText, CefRefPtr<CefSSLInfo> sslInfo) {
  const auto frame = frames_->ByEngineId(engineFrameId, sessionId);
  const cef_errorcode_t code = requests::NetError::CodeOf(errorText);
  auto self = shared_from_this();
  if (sslInfo) {
    if (const auto handler = client_->GetRequestHandler()) {
      handler->OnCertificateError(self, code, url, sslInfo, std::make_shared<CancelledLoad>());
    }
  }
  if (const auto load = client_->GetLoadHandler()) {
    load->OnLoadError(self, frame, code, errorText, url);
  }
}

}  // namespace browser::page
