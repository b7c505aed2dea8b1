#pragma once

#include <functional>
#include <string>

#include "requests/RequestRuntime.h"

namespace browser::page {

// The set-up every session of ours gets (a page's, and each of its frames'
// of other processes): the runtime's binding, the page script before every
// document, the domains the pages listen to, paused requests, auto-attach of
// child frames; a page's own session also a transparent background and
// caught drags. Also the private names the page script and its answers use.
//
// ChooseNames and SetQueryFunctionNames on the UI thread while no engine
// runs; the rest on any thread.
class SessionSetUp {
 public:
  explicit SessionSetUp(requests::RequestRuntime& runtime) : runtime_(runtime) {}
  SessionSetUp(const SessionSetUp&) = delete;
  SessionSetUp& operator=(const SessionSetUp&) = delete;

  // New names of ours in the pages' global scope, unguessable to page
  // scripts (once per start of the runtime), and the script with them.
  void ChooseNames();
  // The names the program's pages call (cefQuery and cefQueryCancel unless
  // told otherwise).
  void SetQueryFunctionNames(const std::string& query, const std::string& cancel);

  const std::string& BindingName() const { return bindingName_; }
  const std::string& AnswerName() const { return answerName_; }

  // Sends the set-up to `sessionId`; `onReady` runs on the reader thread
  // once the engine took all of it.
  void SetUp(const std::string& sessionId, bool isPage, std::function<void()> onReady) const;

 private:
  void BuildScript();

  requests::RequestRuntime& runtime_;
  std::string bindingName_;
  std::string answerName_;
  std::string queryFunction_ = "cefQuery";
  std::string cancelFunction_ = "cefQueryCancel";
  std::string pageScript_;
};

}  // namespace browser::page
