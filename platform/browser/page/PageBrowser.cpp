/*
 * Joins the browser interface the program calls to the engine's page target by passing work to the
 * page's pieces and keeping their steps in order. Calls from the program go mostly straight to one
 * piece, while engine events enter at OnEngineEvent, are looked up in a table and run either at
 * once on the reader thread or as a UI task. Attach asks the link for a target, after which
 * OnAttached sets up the view and then the loads; Detach undoes this for closing, engine loss and
 * recovery from a crash. Whether the page is closed is kept by the link, which IsClosed asks.
 */
#include "page/PageBrowser.h"

#include "JsonFields.h"
#include "page/BindingMessage.h"

namespace browser::page {

// Two steps are needed because weak_from_this() yields nothing inside the constructor: a shared
// pointer must own the page before the pieces are made.
CefRefPtr<PageBrowser> PageBrowser::Create(PageRuntime& runtime, int id, CefRefPtr<CefClient> client,
                                           os::HWND parent, std::string address) {
  auto page = std::make_shared<PageBrowser>(runtime, id, std::move(client), parent);
  page->Initialize(std::move(address));
  return page;
}

PageBrowser::PageBrowser(PageRuntime& runtime, int id, CefRefPtr<CefClient> client, os::HWND parent)
    : runtime_(runtime), id_(id), client_(std::move(client)), parent_(parent) {}

void PageBrowser::Initialize(std::string address) {
  // The order matters: later pieces take references to earlier ones, such as *frames_ for the link
  // and *link_ for the view, so those pointers must be filled first. Members are destroyed in
  // reverse order, so a piece goes before the ones it refers to.
  frames_ = std::make_unique<PageFrames>(weak_from_this());
  // The main frame gets its address before any engine exists. The string is copied here because
  // loads_ takes it by move below.
  frames_->Main()->SetURL(address);
  link_ = std::make_unique<PageLink>(runtime_, *frames_, weak_from_this(), [this] { OnAttached(); });
  view_ = std::make_unique<PageView>(runtime_, *this, *link_);
  input_ = std::make_unique<PageInput>(runtime_, *this, *link_);
  loads_ = std::make_unique<PageLoads>(runtime_, *this, *link_, *frames_, std::move(address));
  queries_ = std::make_unique<PageQueries>(runtime_, *this, *frames_);
  popups_ = std::make_unique<PagePopups>(runtime_, *this);
  devTools_ = std::make_unique<PageDevTools>(runtime_, *this, *link_, *loads_);
  interceptor_ = std::make_unique<requests::RequestInterceptor>(runtime_, *this);
}

// ---- CefBrowser ----

CefRefPtr<CefFrame> PageBrowser::GetFrame(std::int64_t identifier) { return frames_->ByIdentifier(identifier); }

// Browsers are compared by identifier, not by pointer; null is never the same.
bool PageBrowser::IsSame(const CefRefPtr<CefBrowser>& other) const { return other && other->GetIdentifier() == id_; }

void PageBrowser::StopLoad() { loads_->Stop(); }

// The router's answer to a query of one of the page's frames.
bool PageBrowser::SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) {
  // False for a null message or a target other than the renderer; otherwise the result is that of
  // Deliver.
  return message && target == PID_RENDERER && queries_->Deliver(*message);
}

// ---- CefBrowserHost ----

void PageBrowser::CloseBrowser(bool forceClose) {
  if (!runtime_.Ui().IsUiThread()) {
    // The task holds a shared pointer, so the page stays alive until the close runs on the UI
    // thread.
    runtime_.Ui().Post([self = shared_from_this(), forceClose] { self->CloseBrowser(forceClose); });
    return;
  }
  if (IsClosed()) {
    return;
  }
  // The client hears DoClose while the page is still open; the close then goes ahead without
  // looking at a result.
  if (const auto lifeSpan = client_->GetLifeSpanHandler()) {
    lifeSpan->DoClose(shared_from_this());
  }
  CloseNow();
}

void PageBrowser::CloseNow() {
  // Checked again because runtime shutdown comes here directly, and because the client may have
  // closed the page from within DoClose.
  if (IsClosed()) {
    return;
  }
  // The link closes first, so calls that ask IsClosed during the remaining steps already find the
  // page closed.
  link_->Close();
  Detach();
  runtime_.RemoveBrowser(id_);
  // Posted rather than called, so the client gets OnBeforeClose after the current call has
  // unwound. The captured pointer keeps the page alive although the runtime has just removed it.
  runtime_.Ui().Post([self = shared_from_this()] {
    if (const auto lifeSpan = self->client_->GetLifeSpanHandler()) {
      lifeSpan->OnBeforeClose(self);
    }
  });
  runtime_.UpdateIdle();
}

void PageBrowser::WasResized() { view_->ApplyMetrics(); }

void PageBrowser::NotifyScreenInfoChanged() { view_->ApplyMetrics(); }

void PageBrowser::WasHidden(bool hidden) {
  if (IsClosed() || hidden == view_->IsHidden()) {
    return;
  }
  // Must come before NeedsEngine, which reads the view's hidden state. For a page with a real
  // address, shown for the first time, SetHidden(false) makes NeedsEngine true and Attach follows;
  // in the other order the page would still count as hidden and stay without an engine.
  view_->SetHidden(hidden);
  if (!hidden && !link_->IsAttached() && NeedsEngine()) {
    Attach();
  }
  runtime_.UpdateIdle();
}

void PageBrowser::Invalidate(cef_paint_element_type_t type) {
  // Requests for other element types, such as popups, are ignored.
  if (type == PET_VIEW && !IsClosed()) {
    view_->Repaint();
  }
}

void PageBrowser::SendKeyEvent(const CefKeyEvent& event) {
  if (!IsClosed()) {
    input_->SendKeyEvent(event);
  }
}

void PageBrowser::SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                                      int clickCount) {
  input_->SendMouseClickEvent(event, type, mouseUp, clickCount);
}

void PageBrowser::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  input_->SendMouseMoveEvent(event, mouseLeave);
}

void PageBrowser::SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) {
  input_->SendMouseWheelEvent(event, deltaX, deltaY);
}

void PageBrowser::SendFocusEvent(bool setFocus) { input_->SendFocusEvent(setFocus); }

void PageBrowser::SendCaptureLostEvent() {
  // The engine keeps no pointer capture of its own: a release outside the
  // view would arrive as a normal mouse event.
}

void PageBrowser::ImeSetComposition(const std::u16string& text, const std::vector<CefCompositionUnderline>&,
                                    const CefRange& replacementRange, const CefRange& selectionRange) {
  input_->ImeSetComposition(text, replacementRange, selectionRange);
}

// The replacement range and cursor position are not passed on; the text alone reaches the input
// piece.
void PageBrowser::ImeCommitText(const std::u16string& text, const CefRange&, int) { input_->ImeCommitText(text); }

void PageBrowser::ImeCancelComposition() { input_->ImeCancelComposition(); }

// The window, client and settings arguments have no effect here.
void PageBrowser::ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&) {
  devTools_->Show();
}

// ---- frames ----

void PageBrowser::LoadUrlInFrame(const PageFrame& frame, const std::string& url) {
  if (IsClosed()) {
    return;
  }
  // A sub-frame is addressed by its engine frame id and does not cause an attach; a load in the
  // main frame can.
  if (!frame.IsMain()) {
    loads_->LoadInFrame(frame.GetPlace().engineFrameId, url);
    return;
  }
  if (!loads_->LoadMain(url)) {
    Attach();  // the load waits for the page target
  }
  runtime_.UpdateIdle();
}

void PageBrowser::RunScriptInFrame(const PageFrame& frame, const std::string& code, const std::string& scriptUrl,
                                   int startLine) {
  const PageFrame::Place place = frame.GetPlace();
  Json::Value params(Json::objectValue);
  // The sourceURL line gives the script a name in the engine's errors and tools. It starts on a
  // new line so that code ending in a // comment does not swallow it: "f()" with "a.js" becomes
  // "f()", a line break, then "//# sourceURL=a.js".
  params["expression"] = scriptUrl.empty() ? code : code + "\n//# sourceURL=" + scriptUrl;
  (void)startLine;  // the engine numbers the script's lines from its own start
  // Zero means no script context is known for the frame. Without the field the engine evaluates in
  // the default context of the session's page.
  if (place.contextId != 0) {
    params["contextId"] = place.contextId;
  }
  // A frame with a known session gets the script there, since a sub-frame in another process has a
  // session of its own. Failing that, the main frame's script goes through the link, while a
  // sub-frame's script is dropped because no session can be named for it.
  if (link_->IsAttached() && !place.sessionId.empty()) {
    runtime_.Send("Runtime.evaluate", params, place.sessionId);
  } else if (frame.IsMain()) {
    link_->SendToPage("Runtime.evaluate", params);
  }
}

void PageBrowser::ViewSourceOf(const PageFrame& frame) { devTools_->ViewSourceOf(frame); }

CefRefPtr<CefFrame> PageBrowser::FrameForEngineId(const std::string& engineFrameId, const std::string& sessionId) {
  return frames_->ByEngineId(engineFrameId, sessionId);
}

// ---- engine link ----

bool PageBrowser::NeedsEngine() const { return !IsClosed() && !view_->IsHidden() && loads_->HasRealAddress(); }

void PageBrowser::Attach() {
  // Does nothing on a closed or already linked page, so callers need not check the link first.
  if (IsClosed() || link_->IsLinked()) {
    return;
  }
  // After a crash the pieces still refer to the dead target, so they are detached before a new one
  // is requested.
  if (link_->IsCrashed()) {
    Detach();
  }
  if (link_->Attach(view_->DeviceScale())) {
    interceptor_->ForgetOrigins();  // a new engine keeps no quota of ours
  }
}

void PageBrowser::OnAttached() {
  // The view goes first, so that its settings are sent before the loads take up a waiting address.
  view_->OnAttached();
  loads_->OnAttached();
}

// Shared by closing, engine loss and a fresh attach after a crash. It does not mark the page
// closed, so an open page can attach again later.
void PageBrowser::Detach() {
  link_->Detach();
  loads_->OnDetached();
  view_->OnDetached();
}

void PageBrowser::OnEngineLost(bool isUnexpected) {
  // Read before ForgetTarget and Detach, which change the link's state. The client is told of a
  // termination only if the page really had a target and the loss was unexpected.
  const bool wasLinked = link_->IsLinked();
  link_->ForgetTarget();
  Detach();
  if (isUnexpected && wasLinked && !IsClosed()) {
    if (const auto handler = client_->GetRequestHandler()) {
      handler->OnRenderProcessTerminated(shared_from_this(), TS_ABNORMAL_TERMINATION);
    }
  }
}

// ---- engine events ----

template <auto piece, auto handle>
void PageBrowser::ToPiece(PageBrowser& page, const Json::Value& params, const std::string& sessionId) {
  ((*(page.*piece)).*handle)(params, sessionId);
}

// Both adapters turn a member function into a plain function pointer that fits EventHandler. The
// page is passed in with each call, so one static table can serve all pages.
template <auto handle>
void PageBrowser::ToPage(PageBrowser& page, const Json::Value& params, const std::string& sessionId) {
  (page.*handle)(params, sessionId);
}

// Every engine event a page handles, with the thread it is handled on (the
// reader's own bookkeeping, or a task for the UI thread) and its handler.
// Any other event is not the page's business and is dropped where it
// arrives.
const std::map<std::string_view, PageBrowser::EventRoute>& PageBrowser::EventRoutes() {
  using enum EventThread;
  using P = PageBrowser;
  // Built on first use and shared by all pages. The two Target events run on the reader thread, so
  // the link's sessions are up to date before the reader checks the next event against them; as UI
  // tasks they could lag behind a child's first events. For example, "Page.frameNavigated" is
  // marked kUi and ends in PageLoads::OnFrameNavigated.
  static const std::map<std::string_view, EventRoute> kRoutes{
      {"Page.screencastFrame", {kReader, ToPiece<&P::view_, &PageView::OnScreencastFrame>}},
      {"Fetch.requestPaused", {kReader, ToPage<&P::OnRequestPaused>}},
      {"Network.requestWillBeSent", {kReader, ToPiece<&P::loads_, &PageLoads::OnRequestWillBeSent>}},
      {"Network.responseReceived", {kReader, ToPiece<&P::loads_, &PageLoads::OnResponseReceived>}},
      {"Network.loadingFailed", {kReader, ToPiece<&P::loads_, &PageLoads::OnLoadingFailed>}},
      {"Network.loadingFinished", {kReader, ToPiece<&P::loads_, &PageLoads::OnLoadingFinished>}},
      {"Target.attachedToTarget", {kReader, ToPiece<&P::link_, &PageLink::OnChildAttached>}},
      {"Target.detachedFromTarget", {kReader, ToPiece<&P::link_, &PageLink::OnChildDetached>}},
      {"Page.frameNavigated", {kUi, ToPiece<&P::loads_, &PageLoads::OnFrameNavigated>}},
      {"Page.navigatedWithinDocument", {kUi, ToPiece<&P::loads_, &PageLoads::OnSameDocumentNavigation>}},
      {"Page.frameStoppedLoading", {kUi, ToPiece<&P::loads_, &PageLoads::OnFrameStoppedLoading>}},
      {"Page.domContentEventFired", {kUi, ToPiece<&P::loads_, &PageLoads::OnDomContentLoaded>}},
      {"Page.frameDetached", {kUi, ToPage<&P::OnFrameDetached>}},
      {"Runtime.executionContextCreated", {kUi, ToPage<&P::OnContextCreated>}},
      {"Runtime.executionContextsCleared", {kUi, ToPage<&P::OnContextsCleared>}},
      {"Runtime.bindingCalled", {kUi, ToPage<&P::OnBindingCalled>}},
      {"Runtime.consoleAPICalled", {kUi, ToPiece<&P::devTools_, &PageDevTools::OnConsoleCall>}},
      {"Runtime.exceptionThrown", {kUi, ToPiece<&P::devTools_, &PageDevTools::OnException>}},
      {"Page.windowOpen", {kUi, ToPiece<&P::popups_, &PagePopups::OnWindowOpen>}},
      {"Page.javascriptDialogOpening", {kUi, ToPiece<&P::popups_, &PagePopups::OnDialogOpening>}},
      {"Input.dragIntercepted", {kUi, ToPiece<&P::input_, &PageInput::OnDragIntercepted>}},
      {"Inspector.targetCrashed", {kUi, ToPage<&P::OnTargetCrashed>}},
  };
  return kRoutes;
}

void PageBrowser::OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId) {
  const auto found = EventRoutes().find(method);
  // Unknown methods and foreign sessions are dropped before anything is copied or posted.
  if (found == EventRoutes().end() || !link_->HasSession(sessionId)) {
    return;
  }
  const EventHandler handle = found->second.handle;
  if (found->second.thread == EventThread::kReader) {
    // Runs on the calling thread, so a slow handler here delays the events behind it.
    handle(*this, params, sessionId);
    return;
  }
  // The task owns copies of the parameters and session id, because the references passed in last
  // only for this call.
  runtime_.Ui().Post([self = shared_from_this(), handle, params, sessionId] {
    // Asked again because the session may have ended or the page closed while the task was
    // waiting.
    if (self->link_->HasSession(sessionId) && !self->IsClosed()) {
      handle(*self, params, sessionId);
    }
  });
}

void PageBrowser::OnRequestPaused(const Json::Value& params, const std::string& sessionId) {
  interceptor_->OnRequestPaused(params, sessionId);
}

// A message of the page script in one of the page's frames: a query on its
// way to the router, or the script's word for another piece.
void PageBrowser::OnBindingCalled(const Json::Value& params, const std::string& sessionId) {
  // Calls to bindings with another name are ignored.
  if (json::Text(params, "name") != runtime_.BindingName()) {
    return;
  }
  const int contextId = static_cast<int>(json::Integer(params, "executionContextId"));
  // The context is looked up together with its session, because sessions in different processes
  // can use the same context number. A call from a context no longer known finds no frame and is
  // dropped.
  const CefRefPtr<PageFrame> frame = frames_->ByContext(sessionId, contextId);
  if (!frame) {
    return;
  }
  const std::optional<BindingMessage> message = queries_->Read(*frame, json::Text(params, "payload"));
  if (!message) {
    return;
  }
  switch (message->kind) {
    case BindingMessage::Kind::kQuery:
      // The context id goes along so that the answer can return to the script context that asked,
      // not just to its frame.
      queries_->Ask(*frame, contextId, *message);
      break;
    case BindingMessage::Kind::kCancel:
      queries_->Cancel(*frame, contextId, *message);
      break;
    case BindingMessage::Kind::kCursor:
      input_->OnCursor(message->cursor);
      break;
    case BindingMessage::Kind::kComposition:
      input_->OnCompositionBounds(message->range, message->bounds);
      break;
    case BindingMessage::Kind::kOpening:
      popups_->OnOpening(message->url, frame);
      break;
    case BindingMessage::Kind::kOpen:
      popups_->OpenInNewTab(frame, message->url, message->isForeground);
      break;
  }
}

void PageBrowser::OnContextCreated(const Json::Value& params, const std::string& sessionId) {
  const Json::Value& context = json::Field(params, "context");
  const Json::Value& auxData = json::Field(context, "auxData");
  // Only the page's own default context is recorded. Isolated ones in the same frame are skipped,
  // or they would replace the context that RunScriptInFrame uses.
  if (!json::Flag(auxData, "isDefault")) {
    return;
  }
  const auto frame = frames_->ByEngineId(json::Text(auxData, "frameId"), sessionId);
  // A frame that moved to another process reports from a new session. Its place is updated before
  // the context is set, since the context number has meaning only within that session.
  if (frame->GetPlace().sessionId != sessionId) {
    frame->SetPlace(sessionId, json::Text(auxData, "frameId"));
  }
  frame->SetContext(static_cast<int>(json::Integer(context, "id")), json::Text(context, "origin"));
}

void PageBrowser::OnContextsCleared(const Json::Value&, const std::string& sessionId) {
  // Limited to one session, so frames living in other sessions keep their contexts.
  frames_->ClearContexts(sessionId);
}

void PageBrowser::OnFrameDetached(const Json::Value& params, const std::string&) {
  if (json::Text(params, "reason") == "swap") {
    return;  // the frame moves to another process and lives on there
  }
  frames_->Remove(json::Text(params, "frameId"));
}

void PageBrowser::OnTargetCrashed(const Json::Value&, const std::string&) {
  // The pieces record the crash before the client hears of it, so a load the client starts from
  // its handler meets the crashed state, which Attach clears. No new target is requested here.
  link_->OnCrashed();
  view_->OnCrashed();
  loads_->OnCrashed();
  if (const auto handler = client_->GetRequestHandler()) {
    handler->OnRenderProcessTerminated(shared_from_this(), TS_PROCESS_CRASHED);
  }
}

}  // namespace browser::page
