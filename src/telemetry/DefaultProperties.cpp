#include "DefaultProperties.h"

namespace telemetry {

void DefaultProperties::SetDouble(const std::string& key, double value) { value_[key] = value; }

void DefaultProperties::SetInt64(const std::string& key, std::int64_t value) {
  value_[key] = Json::Int64{value};
}

void DefaultProperties::SetInt(const std::string& key, std::int32_t value) {
  value_[key] = Json::Int{value};
}

void DefaultProperties::SetText(const std::string& key, const char* value) {
  value_[key] = value == nullptr ? "" : value;
}

void DefaultProperties::SetString(const std::string& key, const std::string& value) {
  value_[key] = value;
}

void DefaultProperties::SetBool(const std::string& key, bool value) { value_[key] = value; }

void DefaultProperties::SetIntArray(const std::string& key, const std::vector<std::int32_t>& values) {
  Json::Value array(Json::arrayValue);
  for (const std::int32_t value : values) {
    array.append(Json::Int{value});
  }
  value_[key] = std::move(array);
}

std::string DefaultProperties::ToJsonText() const { return value_.toStyledString(); }

}  // namespace telemetry
