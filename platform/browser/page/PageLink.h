#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page/PageFrames.h"
#include "page/PageRuntime.h"

namespace browser::page {

class PageBrowser;

// The engine link of one page: its page target (Target.createTarget,
// attached with `flatten`), the sessions of its frames (frames of other
// processes get sessions of their own through auto-attach) and the commands
// that wait for the attachment. A page attaches when it needs the engine,
// again after an engine restart or a renderer crash, and never once closed;
// its sessions' events reach the page through the runtime.
//
// The link's state: UI thread. The target and the sessions: any thread,
// under the link's lock (the reader thread asks which sessions are the
// page's, and adds and removes those of child frames).
class PageLink {
 public:
  // `onReady` runs on the UI thread once the page session took its set-up,
  // before the commands that waited for it are sent.
  PageLink(PageRuntime& runtime, PageFrames& frames, std::weak_ptr<PageBrowser> page, std::function<void()> onReady);

  // UI thread.
  bool IsAttached() const { return state_ == State::kAttached; }
  // Attached, or on the way there.
  bool IsLinked() const { return state_ == State::kAttaching || state_ == State::kAttached; }
  bool IsCrashed() const { return state_ == State::kCrashed; }
  bool IsClosed() const { return isClosed_; }
  // Starts the engine when none runs (at `deviceScale`) and attaches a new
  // page target; false when the engine cannot start.
  bool Attach(float deviceScale);
  // Leaves the target (closing it) and every session.
  void Detach();
  // The page closed: it never attaches again.
  void Close() { isClosed_ = true; }
  // The page's renderer ended; the next attachment makes a new target.
  void OnCrashed() { state_ = State::kCrashed; }
  // The engine went away, taking its targets with it.
  void ForgetTarget();
  // Sends a command to the page session now, or after the attachment.
  void SendToPage(const std::string& method, const Json::Value& params);
  // Sends a command to the page session now; nothing while not attached.
  void SendWhileAttached(const std::string& method, const Json::Value& params) const;

  // Any thread.
  std::string PageSession() const;
  bool HasSession(const std::string& sessionId) const;

  // Reader thread: a child target of the page's sessions came or went.
  void OnChildAttached(const Json::Value& params, const std::string& sessionId);
  void OnChildDetached(const Json::Value& params, const std::string& sessionId);

 private:
  enum class State { kNone, kAttaching, kAttached, kCrashed };

  // UI thread, the steps of an attachment; each drops the answer of an
  // older engine or of an attachment given up meanwhile.
  void OnTargetCreated(int generation, const std::string& targetId);
  void OnAttached(int generation, const std::string& sessionId);
  void OnSessionReady(int generation, const std::string& sessionId);
  std::string TargetId() const;

  PageRuntime& runtime_;
  PageFrames& frames_;
  const std::weak_ptr<PageBrowser> page_;
  const std::function<void()> onReady_;

  // UI thread.
  State state_ = State::kNone;
  bool isClosed_ = false;
  std::vector<std::pair<std::string, Json::Value>> waitingCommands_;

  mutable std::mutex mutex_;  // guards what the reader thread shares
  std::string targetId_;
  std::string pageSession_;
  std::set<std::string> sessions_;
};

}  // namespace browser::page
