#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>

#include "ScheduleModel.h"

namespace services {

// The event service the client polls, on plain HTTP:
//   GET /api/diabloiv/cache/operate  the event document at the clock's time
//   GET /api/diabloiv/base/get-time  {"code":0,"data":{"info":<ms since 1970>}}
// Both answer compact JSON with content type application/json.
class EventApi {
 public:
  // `nowMs` gives ms since 1970 UTC; the server's worker threads call it,
  // several at once, so it must be safe to call from any thread.
  EventApi(schedule::ScheduleModel model, std::function<std::int64_t()> nowMs);

  // Adds both routes to `server` (before it starts). The routes keep copies of
  // the model and the clock, so this object may go away once it returns.
  void Register(httplib::Server& server) const;

 private:
  schedule::ScheduleModel model_;
  std::function<std::int64_t()> nowMs_;
};

}  // namespace services
