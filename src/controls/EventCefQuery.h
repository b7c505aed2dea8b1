#pragma once

#include <functional>
#include <optional>
#include <string>

#include "EventArgs.h"

namespace controls {

constexpr int kEventCefQuery = 10000100;

// One page query ("cefQuery") raised on the browser control that received
// it. Subscribers answer by setting `response` and `errorCode`; 0 answers
// the page's success handler with the response, any other code its
// failure handler with the code and the response. The event owns the
// response; nothing to free. `origin` is the asking frame's origin
// ("http://host:port", "null" when opaque), for subscribers that answer
// only pages they know.
struct EventCefQuery : toolkit::EventArgs {
  EventCefQuery(toolkit::SWindow* source, std::wstring request, std::string frameOrigin)
      : EventArgs(source, kEventCefQuery, "on_EventCefQuery"),
        query(std::move(request)),
        origin(std::move(frameOrigin)) {}

  // Answers the query from any thread, once: an empty response with code 0
  // is success with nothing.
  using LateAnswer = std::function<void(const std::wstring& response, int errorCode)>;

  // For a subscriber whose answer is not there yet: the control answers
  // nothing now, and the page hears the answer when `LateAnswer` is run
  // (dropped when the page went meanwhile).
  LateAnswer Defer() {
    isDeferred = true;
    return deferrer ? deferrer() : LateAnswer([](const std::wstring&, int) {});
  }

  std::wstring query;
  std::string origin;
  std::optional<std::wstring> response;
  int errorCode = 0;
  bool isDeferred = false;
  // Set by the control that raises the event.
  std::function<LateAnswer()> deferrer;
};

}  // namespace controls
