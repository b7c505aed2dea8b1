#include "EventApi.h"

#include <utility>

#include "JsonText.h"

namespace services {

namespace {

constexpr const char* kDocumentRoute = "/api/diabloiv/cache/operate";
constexpr const char* kTimeRoute = "/api/diabloiv/base/get-time";
constexpr const char* kJsonType = "application/json";

Json::Value TimeReply(std::int64_t nowMs) {
  Json::Value reply(Json::objectValue);
  reply["code"] = 0;
  // Milliseconds since 1970, such as 1714564800123, do not fit in 32 bits.
  reply["data"]["info"] = Json::Int64{nowMs};
  return reply;
}

}  // namespace

EventApi::EventApi(schedule::ScheduleModel model, std::function<std::int64_t()> nowMs)
    : model_(std::move(model)), nowMs_(std::move(nowMs)) {}

void EventApi::Register(httplib::Server& server) const {
  server.Get(kDocumentRoute, [model = model_, nowMs = nowMs_](const httplib::Request&, httplib::Response& response) {
    response.set_content(json::CompactJsonText(model.DocumentAt(nowMs())), kJsonType);
  });
  server.Get(kTimeRoute, [nowMs = nowMs_](const httplib::Request&, httplib::Response& response) {
    response.set_content(json::CompactJsonText(TimeReply(nowMs())), kJsonType);
  });
}

}  // namespace services
