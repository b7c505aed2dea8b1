#pragma once

#include <json/value.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "requests/RequestRuntime.h"

namespace browser::page {

class PageBrowser;

// Routes the engine's events: a session's to the page that owns it; of the
// browser's own, a page target that a page of ours opened (window.open, a
// link into a new window) is closed at once: the handler already had its
// say through Page.windowOpen, and no second page is ever kept.
// Any thread; OnEngineEvent on the reader thread.
class SessionRouter {
 public:
  explicit SessionRouter(requests::RequestRuntime& runtime) : runtime_(runtime) {}
  SessionRouter(const SessionRouter&) = delete;
  SessionRouter& operator=(const SessionRouter&) = delete;

  // Asks a new engine to tell of the targets it creates.
  void WatchTargets();
  void Bind(const std::string& sessionId, const std::weak_ptr<PageBrowser>& page);
  void Unbind(const std::string& sessionId);
  // Forgets every session (their engine ended).
  void Clear();

  void OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId);

 private:
  std::shared_ptr<PageBrowser> PageOf(const std::string& sessionId) const;
  void OnTargetCreated(const Json::Value& params);

  requests::RequestRuntime& runtime_;
  mutable std::mutex mutex_;  // guards sessions_
  std::map<std::string, std::weak_ptr<PageBrowser>> sessions_;
};

}  // namespace browser::page
