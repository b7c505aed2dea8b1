#include "EventSchedule.h"

#include <algorithm>
#include <limits>

#include "JsonText.h"

namespace data {

namespace {

// Reads `name` with `read` when the document has it; the library's
// conversions throw Json::LogicError for values of the wrong type.
template <typename Read>
void ReadMember(const Json::Value& document, const char* name, Read read) {
  if (const Json::Value* value = document.find(name, name + std::char_traits<char>::length(name))) {
    read(*value);
  }
}

constexpr std::int64_t kTickMs = 1000;
constexpr std::int64_t kLowestLeftTime = std::numeric_limits<std::int64_t>::min();

// One second less, holding at the lowest value: a server may send any 64-bit
// left time, and a wrapped count would show an event due in millennia.
std::int64_t CountedDown(std::int64_t leftTime) {
  return leftTime < kLowestLeftTime + kTickMs ? kLowestLeftTime : leftTime - kTickMs;
}

std::int32_t StatusOf(const Json::Value& value) { return value.asBool() ? kEventUnderWay : kEventQuiet; }

// Keeps the named location (empty when the document names none); a quiet
// event whose coming location is named counts as announced. A quiet event's
// location of a type that is not text ends the reading.
void ApplyLocation(const Json::Value& document, const char* name, std::int32_t& status, std::string& location) {
  location.clear();
  ReadMember(document, name, [&](const Json::Value& value) {
    if (value.isString()) {
      location = value.asString();
    } else if (!value.isNull() && status == kEventQuiet) {
      throw Json::LogicError(std::string(name) + " is not text");
    }
  });
  if (status == kEventQuiet && !location.empty()) {
    status = kEventAnnounced;
  }
}

}  // namespace

bool EventSchedule::Parse(const std::string& body) {
  std::lock_guard lock(mutex_);
  document_ = Json::Value();
  if (!json::ParseJsonInto(body, document_) || !document_.isObject()) {
    return false;
  }
  try {
    ReadMember(document_, "helltideStatus", [&](const Json::Value& v) { values_.helltideActive = v.asBool(); });
    ReadMember(document_, "helltideLeftTime", [&](const Json::Value& v) { values_.helltideLeftTime = v.asInt64(); });
    ReadMember(document_, "legionStatus", [&](const Json::Value& v) { values_.legionStatus = StatusOf(v); });
    ReadMember(document_, "legionLeftTime", [&](const Json::Value& v) { values_.legionLeftTime = v.asInt64(); });
    ReadMember(document_, "worldBossStatus", [&](const Json::Value& v) { values_.worldBossStatus = StatusOf(v); });
    ReadMember(document_, "worldBossLeftTime", [&](const Json::Value& v) { values_.worldBossLeftTime = v.asInt64(); });
    ReadMember(document_, "currrentTime", [&](const Json::Value& v) { currentTime_ = v.asInt64(); });
    ApplyLocation(document_, "worldBossLocation", values_.worldBossStatus, values_.worldBossLocation);
    ApplyLocation(document_, "legionLocation", values_.legionStatus, values_.legionLocation);
  } catch (const Json::Exception&) {
    return false;
  }
  return true;
}

void EventSchedule::TickSecond() {
  std::lock_guard lock(mutex_);
  for (std::int64_t* left : {&values_.helltideLeftTime, &values_.legionLeftTime, &values_.worldBossLeftTime}) {
    if (*left != kNoLeftTime) {
      *left = CountedDown(*left);
    }
  }
}

void EventSchedule::ResetLeftTimes() {
  std::lock_guard lock(mutex_);
  values_.helltideLeftTime = values_.legionLeftTime = values_.worldBossLeftTime = kNoLeftTime;
}

void EventSchedule::RecordPollStatus(std::int32_t status) {
  std::lock_guard lock(mutex_);
  lastPollStatus_ = status;
}

std::int32_t EventSchedule::GetLastFetchStatus() const {
  std::lock_guard lock(mutex_);
  return lastPollStatus_;
}

ScheduleSnapshot EventSchedule::GetSnapshot() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::int64_t EventSchedule::SmallestLeftTime() const {
  std::lock_guard lock(mutex_);
  return std::min({values_.helltideLeftTime, values_.legionLeftTime, values_.worldBossLeftTime});
}

std::string EventSchedule::GetEventDataJson() {
  std::lock_guard lock(mutex_);
  if (!document_.isObject() && !document_.isNull()) {
    return "{}";
  }
  document_["helltideLeftTime"] = Json::Int64{values_.helltideLeftTime};
  document_["legionLeftTime"] = Json::Int64{values_.legionLeftTime};
  document_["worldBossLeftTime"] = Json::Int64{values_.worldBossLeftTime};
  return json::CompactJsonText(document_) + "\n";
}

}  // namespace data
