#include "EventJson.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace telemetry {

std::optional<Json::Value> ParseJsonText(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  // The reader throws instead of failing when nesting exceeds its stack limit.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return value;
}

std::string CompactJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace telemetry
