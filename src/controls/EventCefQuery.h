#pragma once

#include <optional>
#include <string>

#include "EventArgs.h"

namespace emberwatch {

constexpr int kEventCefQuery = 10000100;

// One page query ("cefQuery") raised on the browser control that received
// it. Subscribers answer by setting `response` and `errorCode`; 0 answers
// the page's success handler with the response, any other code its
// failure handler with the code and the response. The event owns the
// response; nothing to free.
struct EventCefQuery : toolkit::EventArgs {
  EventCefQuery(toolkit::SWindow* source, std::wstring request)
      : EventArgs(source, kEventCefQuery, "on_EventCefQuery"), query(std::move(request)) {}

  std::wstring query;
  std::optional<std::wstring> response;
  int errorCode = 0;
};

}  // namespace emberwatch
