#pragma once

#include <optional>
#include <string>

#include <json/value.h>

namespace telemetry {

// The JSON texts telemetry reads and writes. Any thread; nothing throws.

// The value `text` holds; empty when it is not one JSON value (trailing
// content and nesting deeper than the reader's limit included).
std::optional<Json::Value> ParseJsonText(const std::string& text);

// The compact text of `value`: no spaces or line breaks, object members in
// ascending byte order of their keys, UTF-8 kept as it is.
std::string CompactJsonText(const Json::Value& value);

}  // namespace telemetry
