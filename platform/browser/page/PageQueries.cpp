/*
 * Carries queries between the page script and the client's message handler, and answers back. Each
 * outgoing message names frame, context and query id; Deliver needs all three back to find the
 * asking document. Refused payloads and router answers both end in Answer, which runs script in
 * the page.
 */
#include "page/PageQueries.h"

#include <cstdio>

#include "CefClient.h"
#include "page/PageScript.h"
#include "page/QueryMessages.h"

namespace browser::page {

namespace {

// The failure a query gets whose payload the program cannot read.
constexpr int kBadQuery = 400;

}  // namespace

PageQueries::PageQueries(PageRuntime& runtime, CefBrowserHost& host, PageFrames& frames)
    : runtime_(runtime), host_(host), frames_(frames) {}

std::optional<BindingMessage> PageQueries::Read(const PageFrame& frame, const std::string& payload) {
  BindingMessage::Failure failure;
  std::optional<BindingMessage> message = BindingMessage::Read(payload, failure);
  if (!message) {
    std::fprintf(stderr, "emberwatch: a page's query of %s refused: %s\n", frame.GetSecurityOrigin().c_str(),
                 failure.reason.c_str());
    // The page script counts queries from 1 and sends 0 with messages that belong to no query, so
    // only a positive id has a callback to fail.
    if (failure.queryId > 0) {
      Answer(frame.GetPlace(), failure.queryId, false, kBadQuery, "bad query");
    }
  }
  return message;
}

void PageQueries::Ask(const PageFrame& frame, int contextId, const BindingMessage& message) {
  host_.GetClient()->OnProcessMessageReceived(
      host_.GetBrowser(), PID_RENDERER,
      query_messages::Encode(query_messages::Query{
          {frame.GetIdentifier(), contextId, message.queryId}, message.request, message.isPersistent}));
}

void PageQueries::Cancel(const PageFrame& frame, int contextId, const BindingMessage& message) {
  host_.GetClient()->OnProcessMessageReceived(
      host_.GetBrowser(), PID_RENDERER,
      query_messages::Encode(query_messages::Cancel{{frame.GetIdentifier(), contextId, message.queryId}}));
}

bool PageQueries::Deliver(const CefProcessMessage& message) {
  const std::optional<query_messages::Answer> answer = query_messages::DecodeAnswer(message);
  const CefRefPtr<PageFrame> frame = answer ? frames_.ByIdentifier(answer->place.frameIdentifier) : nullptr;
  if (!frame) {
    return false;
  }
  const PageFrame::Place place = frame->GetPlace();
  // Context 0 never matches, even if the answer names 0 too. A query asked in context 7 is dropped
  // once the frame is in context 9, since its callbacks went with the old document.
  if (place.contextId == 0 || place.contextId != answer->place.contextId) {
    return false;  // the frame navigated away since it asked
  }
  return Answer(place, answer->place.queryId, answer->isSuccess, answer->errorCode, answer->text);
}

// Returns what Send returns; whether the page's callback ran or threw is not looked at.
bool PageQueries::Answer(const PageFrame::Place& place, std::int64_t queryId, bool isSuccess, int errorCode,
                         const std::string& text) {
  Json::Value params(Json::objectValue);
  params["expression"] = PageScript::Answer(runtime_.AnswerName(), queryId, isSuccess, errorCode, text);
  params["contextId"] = place.contextId;
  return runtime_.Send("Runtime.evaluate", params, place.sessionId);
}

}  // namespace browser::page
