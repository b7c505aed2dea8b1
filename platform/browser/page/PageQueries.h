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

// The queries of one page's frames, on their way:
//  1. the page script calls its binding (Runtime.bindingCalled, in the
//     frame's script context); Read takes the payload;
//  2. Ask hands the query to the client as the router's process message,
//     naming the frame, its context and the page's query id;
//  3. the router finds a handler, whose callback answers, now or later;
//  4. the router sends the answer back (CefBrowser::SendProcessMessage) and
//     Deliver evaluates the page script's answer function in the context
//     that asked, unless the frame navigated away meanwhile.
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
