#pragma once

#include <json/value.h>

#include <utility>

#include "PropertiesBase.h"

namespace telemetry {

// A property bag over one JSON value: null until the first setter makes it
// an object. A plain value, usually created on the caller's stack.
//
//   DefaultProperties bag;
//   bag.SetInt("level", 3);
//   Analytics::GetInstance()->Track(kEventChannel, kDatagramTransport, "open", &bag);
class DefaultProperties final : public PropertiesBase {
 public:
  DefaultProperties() = default;
  explicit DefaultProperties(Json::Value value) : value_(std::move(value)) {}

  void SetDouble(const std::string& key, double value) override;
  void SetInt64(const std::string& key, std::int64_t value) override;
  void SetInt(const std::string& key, std::int32_t value) override;
  void SetText(const std::string& key, const char* value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetBool(const std::string& key, bool value) override;
  void SetIntArray(const std::string& key, const std::vector<std::int32_t>& values) override;
  std::string ToJsonText() const override;

 private:
  Json::Value value_;
};

}  // namespace telemetry
