#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CefBrowser.h"
#include "CefProcessMessage.h"
#include "page/BindingMessage.h"
#include "page/PageFrame.h"
#include "page/PageFrames.h"
#include "page/PageRuntime.h"

namespace browser::page {

// The queries of one page's frames. The page script's binding messages
// are read here; a query or its cancellation goes to the client as the
// router's process message (naming the frame, its script context and the
// page's query id), and the router's answer goes back into the context
// that asked, unless the frame navigated away meanwhile.
// UI thread; nothing shared.
class PageQueries {
 public:
  PageQueries(PageRuntime& runtime, CefBrowserHost& host, PageFrames& frames);

  // A binding payload of `frame`; a payload it cannot read fails its query
  // (when it names one), with a log line.
  std::optional<BindingMessage> Read(const PageFrame& frame, const std::string& payload);
  // A kQuery or kCancel message of `frame` in script context `contextId`.
  void Ask(const PageFrame& frame, int contextId, const BindingMessage& message);
  void Cancel(const PageFrame& frame, int contextId, const BindingMessage& message);
  // The router's answer; false when it is none, or nobody is there to get it.
  bool Deliver(const CefProcessMessage& message);

 private:
  bool Answer(const PageFrame::Place& place, std::int64_t queryId, bool isSuccess, int errorCode,
              const std::string& text);

  PageRuntime& runtime_;
  CefBrowserHost& host_;
  PageFrames& frames_;
};

}  // namespace browser::page
