#include "JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace jsontext {

bool ParseJsonInto(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Json::Value> ParseJsonText(const std::string& text) {
  Json::Value value;
  return ParseJsonInto(text, value) ? std::optional<Json::Value>(std::move(value)) : std::nullopt;
}

std::optional<Json::Value> ParseJsonObject(const std::string& text) {
  std::optional<Json::Value> value = ParseJsonText(text);
  return value && value->isObject() ? value : std::nullopt;
}

std::string CompactJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace jsontext
