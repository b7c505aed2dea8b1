#include "JsonText.h"

#include <memory>

#include <json/reader.h>

namespace data {

std::optional<Json::Value> ParseJsonObject(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
    return std::nullopt;
  }
  return root;
}

}  // namespace data
