#pragma once

#include <json/value.h>

#include <deque>
#include <string>

#include "CefBrowser.h"
#include "page/ConsoleMessage.h"
#include "page/PageFrame.h"
#include "page/PageLink.h"
#include "page/PageLoads.h"
#include "page/PageRuntime.h"

namespace browser::page {

// The developer tools of one page: its console (every message told to the
// display handler, the last ones kept), the tools page built from them and
// the document's live DOM (the headless engine carries no front-end of its
// own), and a frame's source. Both pages open through the runtime's page
// window opener, owned by the page's parent window.
// UI thread; nothing shared.
class PageDevTools {
 public:
  PageDevTools(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link, const PageLoads& loads);

  void OnConsoleCall(const Json::Value& params, const std::string& sessionId);
  void OnException(const Json::Value& params, const std::string& sessionId);
  void Show();
  void ViewSourceOf(const PageFrame& frame);

 private:
  void Report(const ConsoleMessage& message);

  PageRuntime& runtime_;
  CefBrowserHost& host_;
  const PageLink& link_;
  const PageLoads& loads_;
  std::deque<std::string> consoleLog_;
};

}  // namespace browser::page
