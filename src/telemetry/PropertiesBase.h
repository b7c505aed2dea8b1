#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry {

// The fields of one tracking event, set by whoever builds the event. Every
// setter replaces a member of the same key (keys are compared byte for byte).
// An object serves one thread at a time.
class PropertiesBase {
 public:
  virtual ~PropertiesBase() = default;

  virtual void SetDouble(const std::string& key, double value) = 0;
  virtual void SetInt64(const std::string& key, std::int64_t value) = 0;
  virtual void SetInt(const std::string& key, std::int32_t value) = 0;
  // `value` is zero-terminated UTF-8; null sets an empty string.
  virtual void SetText(const std::string& key, const char* value) = 0;
  // The bytes are kept unchanged.
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void SetBool(const std::string& key, bool value) = 0;
  virtual void SetIntArray(const std::string& key, const std::vector<std::int32_t>& values) = 0;
  // The fields as indented JSON text ("null" while none is set); the way
  // bags are copied.
  virtual std::string ToJsonText() const = 0;

 protected:
  PropertiesBase() = default;
  PropertiesBase(const PropertiesBase&) = default;
  PropertiesBase& operator=(const PropertiesBase&) = default;
};

}  // namespace telemetry
