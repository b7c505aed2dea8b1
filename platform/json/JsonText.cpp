#include "JsonText.h"

#include <memory>

namespace json {

namespace {

Json::StreamWriterBuilder CompactWriterBuilder() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return builder;
}

}  // namespace

ReadError ReadJson(std::string_view text, Json::Value& root, const Bounds& bounds) {
  return JsonReader(bounds).Read(text, root);
}

bool ParseJsonInto(std::string_view text, Json::Value& root) { return ReadJson(text, root) == ReadError::kNone; }

std::optional<Json::Value> ParseJsonText(std::string_view text) {
  Json::Value value;
  return ParseJsonInto(text, value) ? std::optional<Json::Value>(std::move(value)) : std::nullopt;
}

std::optional<Json::Value> ParseJsonObject(std::string_view text) {
  std::optional<Json::Value> value = ParseJsonText(text);
  return value && value->isObject() ? value : std::nullopt;
}

std::unique_ptr<Json::StreamWriter> NewCompactWriter() {
  return std::unique_ptr<Json::StreamWriter>(CompactWriterBuilder().newStreamWriter());
}

std::string CompactJsonText(const Json::Value& value) { return Json::writeString(CompactWriterBuilder(), value); }

}  // namespace json
