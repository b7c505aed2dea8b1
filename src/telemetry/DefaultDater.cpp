#include "DefaultDater.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "Guid.h"
#include "JsonText.h"

namespace telemetry {
namespace {

std::string NewCookieId() {
  const std::optional<os::GUID> guid = os::CoCreateGuid();
  if (!guid) {
    return {};
  }
  char text[37];
  std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                guid->Data1, guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1],
                guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5], guid->Data4[6],
                guid->Data4[7]);
  return text;
}

bool IsNumber(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue ||
         value.type() == Json::realValue;
}

std::int32_t ToArrayElement(const Json::Value& element) {
  if (!IsNumber(element)) {
    return 0;
  }
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(element.asDouble(), kLowest, kHighest));
}

std::vector<std::int32_t> ToIntArray(const Json::Value& array) {
  std::vector<std::int32_t> values;
  values.reserve(array.size());
  for (const Json::Value& element : array) {
    values.push_back(ToArrayElement(element));
  }
  return values;
}

// Sets one member through the setter the type rules name last for its
// type: a whole number within 64 bits counts as a number, an int32 and an
// int64, and the int64 rule comes last.
void CopyMember(const std::string& key, const Json::Value& value, PropertiesBase& bag) {
  if (value.isArray()) {
    bag.SetIntArray(key, ToIntArray(value));
  } else if (value.isBool()) {
    bag.SetInt(key, value.asBool() ? 1 : 0);
  } else if (value.isInt64()) {
    bag.SetInt64(key, value.asInt64());
  } else if (IsNumber(value)) {
    bag.SetDouble(key, value.asDouble());
  } else if (value.isString()) {
    bag.SetString(key, value.asString());
  }
}

}  // namespace

DefaultDater::DefaultDater() : cookieId_(NewCookieId()) {}

void DefaultDater::SetCommonProperties(PropertiesBase* bag) { ReplaceLayer(common_, commonMutex_, bag); }

void DefaultDater::SetBaseProperties(PropertiesBase* bag) { ReplaceLayer(base_, baseMutex_, bag); }

void DefaultDater::FillEvent(PropertiesBase* eventBag) {
  if (eventBag == nullptr) {
    return;
  }
  CopyLayer(base_, baseMutex_, *eventBag);
  CopyLayer(common_, commonMutex_, *eventBag);
  eventBag->SetString("cookie_id", cookieId_);
}

void DefaultDater::ReplaceLayer(DefaultProperties& layer, std::mutex& lock, PropertiesBase* bag) {
  if (bag == nullptr) {
    return;
  }
  std::optional<Json::Value> copy = json::ParseJsonText(bag->ToJsonText());
  if (!copy) {
    return;
  }
  std::lock_guard guard(lock);
  layer = DefaultProperties(std::move(*copy));
}

void DefaultDater::CopyLayer(const DefaultProperties& layer, std::mutex& lock,
                             PropertiesBase& eventBag) {
  std::lock_guard guard(lock);
  const std::optional<Json::Value> members = json::ParseJsonText(layer.ToJsonText());
  if (!members || !members->isObject()) {
    return;
  }
  for (auto it = members->begin(); it != members->end(); ++it) {
    CopyMember(it.name(), *it, eventBag);
  }
}

}  // namespace telemetry
