#include "page/PageLink.h"

#include "JsonFields.h"

namespace browser::page {

namespace {

Json::Value Object() { return Json::Value(Json::objectValue); }

Json::Value TargetParams(const std::string& targetId) {
  Json::Value params = Object();
  params["targetId"] = targetId;
  return params;
}

}  // namespace

PageLink::PageLink(PageRuntime& runtime, PageFrames& frames, std::weak_ptr<PageBrowser> page,
                   std::function<void()> onReady)
    : runtime_(runtime), frames_(frames), page_(std::move(page)), onReady_(std::move(onReady)) {}

bool PageLink::Attach(float deviceScale) {
  if (!runtime_.EnsureEngine(deviceScale)) {
    return false;
  }
  state_ = State::kAttaching;
  Json::Value params = Object();
  params["url"] = "about:blank";
  const int generation = runtime_.EngineGeneration();
  runtime_.Call("Target.createTarget", params, {},
                [this, page = page_, generation](const Json::Value& result, const std::string&) {
                  if (page.lock()) {
                    OnTargetCreated(generation, json::Text(result, "targetId"));
                  }
                });
  return true;
}

void PageLink::OnTargetCreated(int generation, const std::string& targetId) {
  if (generation != runtime_.EngineGeneration() || targetId.empty()) {
    return;
  }
  if (state_ != State::kAttaching) {
    // Closed or detached while the target was made: it is nobody's.
    runtime_.Send("Target.closeTarget", TargetParams(targetId));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    targetId_ = targetId;
  }
  Json::Value params = TargetParams(targetId);
  params["flatten"] = true;
  runtime_.Call("Target.attachToTarget", params, {},
                [this, page = page_, generation](const Json::Value& result, const std::string&) {
                  if (page.lock()) {
                    OnAttached(generation, json::Text(result, "sessionId"));
                  }
                });
}

void PageLink::OnAttached(int generation, const std::string& sessionId) {
  if (generation != runtime_.EngineGeneration() || state_ != State::kAttaching || sessionId.empty()) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    pageSession_ = sessionId;
    sessions_ = {sessionId};
  }
  frames_.MoveTo(TargetId(), sessionId);
  runtime_.BindSession(sessionId, page_);
  runtime_.SetUpSession(sessionId, true, [this, keepAlive = page_.lock(), generation, sessionId] {
    runtime_.Ui().Post([this, keepAlive, generation, sessionId] { OnSessionReady(generation, sessionId); });
  });
}

void PageLink::OnSessionReady(int generation, const std::string& sessionId) {
  if (generation != runtime_.EngineGeneration() || state_ != State::kAttaching || sessionId != PageSession()) {
    return;
  }
  state_ = State::kAttached;
  onReady_();
  for (auto& [method, params] : waitingCommands_) {
    runtime_.Send(method, params, sessionId);
  }
  waitingCommands_.clear();
}

void PageLink::Detach() {
  std::set<std::string> sessions;
  std::string targetId;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
    targetId.swap(targetId_);
    pageSession_.clear();
  }
  for (const std::string& session : sessions) {
    runtime_.UnbindSession(session);
  }
  if (!targetId.empty()) {
    runtime_.Send("Target.closeTarget", TargetParams(targetId));
  }
  frames_.MoveTo({}, {});
  state_ = State::kNone;
  waitingCommands_.clear();
}

void PageLink::ForgetTarget() {
  std::lock_guard lock(mutex_);
  targetId_.clear();
}

void PageLink::SendToPage(const std::string& method, const Json::Value& params) {
  if (IsAttached()) {
    runtime_.Send(method, params, PageSession());
  } else if (state_ == State::kAttaching) {
    waitingCommands_.emplace_back(method, params);
  }
}

void PageLink::SendWhileAttached(const std::string& method, const Json::Value& params) const {
  if (IsAttached()) {
    runtime_.Send(method, params, PageSession());
  }
}

std::string PageLink::TargetId() const {
  std::lock_guard lock(mutex_);
  return targetId_;
}

std::string PageLink::PageSession() const {
  std::lock_guard lock(mutex_);
  return pageSession_;
}

bool PageLink::HasSession(const std::string& sessionId) const {
  std::lock_guard lock(mutex_);
  return sessions_.contains(sessionId);
}

// A frame of another process (an out-of-process iframe) gets a session of
// its own with the same set-up, so queries, requests and console messages
// work there too. Other targets a page would open are not kept.
void PageLink::OnChildAttached(const Json::Value& params, const std::string&) {
  const std::string child = json::Text(params, "sessionId");
  const Json::Value& info = json::Field(params, "targetInfo");
  const std::string type = json::Text(info, "type");
  if (child.empty()) {
    return;
  }
  if (type == "page") {
    runtime_.Send("Target.closeTarget", TargetParams(json::Text(info, "targetId")));
    return;
  }
  if (type == "iframe") {
    {
      std::lock_guard lock(mutex_);
      sessions_.insert(child);
    }
    runtime_.BindSession(child, page_);
    frames_.ByEngineId(json::Text(info, "targetId"), child)->SetPlace(child, json::Text(info, "targetId"));
    runtime_.SetUpSession(child, false, [this, keepAlive = page_.lock(), child] {
      runtime_.Send("Runtime.runIfWaitingForDebugger", Object(), child);
    });
    return;
  }
  runtime_.Send("Runtime.runIfWaitingForDebugger", Object(), child);
}

void PageLink::OnChildDetached(const Json::Value& params, const std::string&) {
  const std::string child = json::Text(params, "sessionId");
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(child);
  }
  runtime_.UnbindSession(child);
}

}  // namespace browser::page
