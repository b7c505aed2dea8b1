#pragma once

#include <optional>
#include <string>

#include <json/value.h>

namespace data {

// Parses `text` (comments allowed); nothing unless it is valid JSON whose
// root is an object. Never throws.
std::optional<Json::Value> ParseJsonObject(const std::string& text);

}  // namespace data
