#include "PageEvent.h"

#include "JsonText.h"

namespace data {

std::optional<std::string> PageEventId(const std::string& text) {
  const std::optional<Json::Value> root = json::ParseJsonObject(text);
  if (!root) {
    return std::nullopt;
  }
  const Json::Value& id = (*root)["x_event_id"];
  if (!id.isString() || id.asString().empty()) {
    return std::nullopt;
  }
  return id.asString();
}

}  // namespace data
