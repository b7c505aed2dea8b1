#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Reading fields of outside messages without trusting their shape: a field
// of the wrong type reads as missing. jsoncpp's own accessors throw on a
// type mismatch, so outside input goes through these only.
namespace json {

inline const Json::Value& Field(const Json::Value& object, const char* key) {
  static const Json::Value missing;
  if (!object.isObject()) {
    return missing;
  }
  const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : missing;
}

inline std::string Text(const Json::Value& object, const char* key) {
  const Json::Value& value = Field(object, key);
  return value.isString() ? value.asString() : std::string();
}

inline std::int64_t Integer(const Json::Value& object, const char* key, std::int64_t fallback = 0) {
  const Json::Value& value = Field(object, key);
  return value.isInt64() ? value.asInt64() : fallback;
}

inline double Number(const Json::Value& object, const char* key, double fallback = 0) {
  const Json::Value& value = Field(object, key);
  return value.isNumeric() ? value.asDouble() : fallback;
}

inline bool Flag(const Json::Value& object, const char* key) {
  const Json::Value& value = Field(object, key);
  return value.isBool() && value.asBool();
}

inline const Json::Value& Element(const Json::Value& array, Json::ArrayIndex index) {
  static const Json::Value missing;
  return array.isArray() && index < array.size() ? array[index] : missing;
}

}  // namespace json
