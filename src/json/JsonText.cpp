#include "JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace jsontext {

namespace {

Json::CharReaderBuilder ReaderBuilder() {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  builder["collectComments"] = false;
  return builder;
}

Json::StreamWriterBuilder CompactWriterBuilder() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return builder;
}

}  // namespace

std::unique_ptr<Json::CharReader> NewReader() {
  return std::unique_ptr<Json::CharReader>(ReaderBuilder().newCharReader());
}

std::unique_ptr<Json::StreamWriter> NewCompactWriter() {
  return std::unique_ptr<Json::StreamWriter>(CompactWriterBuilder().newStreamWriter());
}

bool ParseWith(Json::CharReader& reader, std::string_view text, Json::Value& root) {
  try {
    return reader.parse(text.data(), text.data() + text.size(), &root, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseJsonInto(const std::string& text, Json::Value& root) { return ParseWith(*NewReader(), text, root); }

std::optional<Json::Value> ParseJsonText(const std::string& text) {
  Json::Value value;
  return ParseJsonInto(text, value) ? std::optional<Json::Value>(std::move(value)) : std::nullopt;
}

std::optional<Json::Value> ParseJsonObject(const std::string& text) {
  std::optional<Json::Value> value = ParseJsonText(text);
  return value && value->isObject() ? value : std::nullopt;
}

std::string CompactJsonText(const Json::Value& value) { return Json::writeString(CompactWriterBuilder(), value); }

}  // namespace jsontext
