#include "PageEvent.h"

#include <algorithm>

#include "JsonText.h"

namespace data {

bool IsReportName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxReportNameLength &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
         });
}

std::optional<std::string> PageEventId(const std::string& text) {
  const std::optional<Json::Value> root = json::ParseJsonObject(text);
  if (!root) {
    return std::nullopt;
  }
  const Json::Value& id = (*root)["x_event_id"];
  if (!id.isString() || !IsReportName(id.asString())) {
    return std::nullopt;
  }
  return id.asString();
}

}  // namespace data
