#include "ServerTime.h"

#include "JsonText.h"

namespace data {

std::optional<std::int64_t> ParseServerTime(const net::Response& reply) {
  constexpr long kHttpOk = 200;
  if (reply.status_code != kHttpOk) {
    return std::nullopt;
  }
  const std::optional<Json::Value> root = json::ParseJsonObject(reply.text);
  if (!root || !root->isMember("code")) {
    return std::nullopt;
  }
  const Json::Value& code = (*root)["code"];
  if (code.isIntegral() && !(code.isInt64() && code.asInt64() == 0)) {
    return std::nullopt;
  }
  const Json::Value& data = (*root)["data"];
  if (!data.isObject() || !data.isMember("info") || !data["info"].isInt64()) {
    return std::nullopt;
  }
  const std::int64_t info = data["info"].asInt64();
  return info == 0 ? std::nullopt : std::optional<std::int64_t>(info);
}

}  // namespace data
