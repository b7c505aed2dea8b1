/*
 * Keeps a table from session id to page and hands each session's events to its page. Events
 * without a session id belong to the browser itself, and of those only the creation of a target is
 * acted on. The table holds weak references, so a binding does not keep a page alive.
 */
#include "page/SessionRouter.h"

#include "JsonFields.h"
#include "page/PageBrowser.h"

namespace browser::page {

void SessionRouter::WatchTargets() {
  Json::Value discover(Json::objectValue);
  discover["discover"] = true;
  runtime_.Send("Target.setDiscoverTargets", discover);
}

// Binding an id again replaces the page it had.
void SessionRouter::Bind(const std::string& sessionId, const std::weak_ptr<PageBrowser>& page) {
  std::lock_guard lock(mutex_);
  sessions_[sessionId] = page;
}

void SessionRouter::Unbind(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  sessions_.erase(sessionId);
}

void SessionRouter::Clear() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
}

void SessionRouter::OnEngineEvent(const std::string& method, const Json::Value& params,
                                  const std::string& sessionId) {
  if (sessionId.empty()) {
    if (method == "Target.targetCreated") {
      OnTargetCreated(params);
    }
    return;
  }
  // PageOf has released the lock by the time the page runs, so the page may call Bind or Unbind
  // from its handler. The shared pointer keeps the page alive until the call returns; an event for
  // an unknown session or an ended page is dropped.
  if (const auto page = PageOf(sessionId)) {
    page->OnEngineEvent(method, params, sessionId);
  }
}

std::shared_ptr<PageBrowser> SessionRouter::PageOf(const std::string& sessionId) const {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(sessionId);
  return found != sessions_.end() ? found->second.lock() : nullptr;
}

void SessionRouter::OnTargetCreated(const Json::Value& params) {
  const Json::Value& info = json::Field(params, "targetInfo");
  // Only pages with an opener are closed; a page target without one is left alone.
  if (json::Text(info, "type") == "page" && !json::Text(info, "openerId").empty()) {
    Json::Value close(Json::objectValue);
    close["targetId"] = json::Text(info, "targetId");
    runtime_.Send("Target.closeTarget", close);
  }
}

}  // namespace browser::page
