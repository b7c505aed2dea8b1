#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "JsonReader.h"

namespace json {

// The program's one way of reading and writing JSON texts from outside and
// for the wire. Any thread; nothing throws.

// Reads `text` (comments allowed) into `root` when it is one JSON value
// (trailing content included) within `bounds`. On failure `root` holds
// whatever the reader built before it stopped. A caller that reads many
// texts keeps a JsonReader instead.
ReadError ReadJson(std::string_view text, Json::Value& root, const Bounds& bounds = kOutsideBounds);

// As ReadJson, true when read.
bool ParseJsonInto(std::string_view text, Json::Value& root);

// The value `text` holds; empty when it is not one JSON value in bounds.
std::optional<Json::Value> ParseJsonText(std::string_view text);

// As ParseJsonText, and empty unless the value is an object.
std::optional<Json::Value> ParseJsonObject(std::string_view text);

// The compact writer behind CompactJsonText, for a caller that writes many
// texts and keeps one.
std::unique_ptr<Json::StreamWriter> NewCompactWriter();

// The compact text of `value`: no spaces or line breaks, object members in
// ascending byte order of their keys, UTF-8 kept as it is.
std::string CompactJsonText(const Json::Value& value);

}  // namespace json
