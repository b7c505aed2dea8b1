#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

namespace jsontext {

// The program's one way of reading and writing JSON texts from outside and
// for the wire. Any thread; nothing throws (the library's reader throws on
// nesting deeper than its limit; that is a failure here like any other).

// Parses `text` (comments allowed) into `root`; false when it is not one JSON
// value (trailing content included). On failure `root` holds whatever the
// reader built before it stopped.
bool ParseJsonInto(const std::string& text, Json::Value& root);

// The reader and compact writer behind the functions here, for a caller that
// reads or writes many texts and keeps one of each.
std::unique_ptr<Json::CharReader> NewReader();
std::unique_ptr<Json::StreamWriter> NewCompactWriter();
// As ParseJsonInto, with a reader from NewReader.
bool ParseWith(Json::CharReader& reader, std::string_view text, Json::Value& root);

// The value `text` holds; empty when it is not one JSON value.
std::optional<Json::Value> ParseJsonText(const std::string& text);

// As ParseJsonText, and empty unless the value is an object.
std::optional<Json::Value> ParseJsonObject(const std::string& text);

// The compact text of `value`: no spaces or line breaks, object members in
// ascending byte order of their keys, UTF-8 kept as it is.
std::string CompactJsonText(const Json::Value& value);

}  // namespace jsontext
