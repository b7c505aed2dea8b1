#include "EventSchedule.h"

#include <algorithm>
#include <limits>

#include "JsonText.h"

namespace data {

namespace {

// Reads `name` with `read` when the document has it; the library's
// conversions throw Json::LogicError for values of the wrong type.
template <typename Read>
void ReadMember(const Json::Value& document, const std::string& name, Read read) {
  if (const Json::Value* value = document.find(name.data(), name.data() + name.size())) {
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

std::string MemberOf(const schedule::WorldEventNames& event, const char* what) {
  return event.name + std::string(what);
}

std::int32_t StatusOf(const Json::Value& value) { return value.asBool() ? kEventUnderWay : kEventQuiet; }

void ReadStatusAndLeftTime(const Json::Value& document, const schedule::WorldEventNames& event, EventValues& values) {
  ReadMember(document, MemberOf(event, "Status"), [&](const Json::Value& v) { values.status = StatusOf(v); });
  ReadMember(document, MemberOf(event, "LeftTime"), [&](const Json::Value& v) { values.leftTime = v.asInt64(); });
}

// Keeps the named location (empty when the document names none); a quiet
// event whose coming location is named counts as announced. A quiet event's
// location of a type that is not text ends the reading.
void ApplyLocation(const Json::Value& document, const schedule::WorldEventNames& event, EventValues& values) {
  const std::string name = MemberOf(event, "Location");
  values.location.clear();
  ReadMember(document, name, [&](const Json::Value& value) {
    if (value.isString()) {
      values.location = value.asString();
    } else if (!value.isNull() && values.status == kEventQuiet) {
      throw Json::LogicError(name + " is not text");
    }
  });
  if (values.status == kEventQuiet && !values.location.empty()) {
    values.status = kEventAnnounced;
  }
}

}  // namespace

bool EventSchedule::Parse(const std::string& body) {
  std::lock_guard lock(mutex_);
  document_ = Json::Value();
  if (!json::ParseJsonInto(body, document_) || !document_.isObject()) {
    return false;
  }
  // In the document's order: every event's status and left time, the
  // server's clock, then the locations, World Boss's before Legion's.
  try {
    for (const schedule::WorldEventNames& event : schedule::kWorldEvents) {
      ReadStatusAndLeftTime(document_, event, values_.Of(event.event));
    }
    ReadMember(document_, "currrentTime", [&](const Json::Value& v) { currentTime_ = v.asInt64(); });
    for (auto event = schedule::kWorldEvents.rbegin(); event != schedule::kWorldEvents.rend(); ++event) {
      if (event->hasLocation) {
        ApplyLocation(document_, *event, values_.Of(event->event));
      }
    }
  } catch (const Json::Exception&) {
    return false;
  }
  return true;
}

void EventSchedule::TickSecond() {
  std::lock_guard lock(mutex_);
  for (EventValues& values : values_.events) {
    if (values.leftTime != kNoLeftTime) {
      values.leftTime = CountedDown(values.leftTime);
    }
  }
}

void EventSchedule::ResetLeftTimes() {
  std::lock_guard lock(mutex_);
  for (EventValues& values : values_.events) {
    values.leftTime = kNoLeftTime;
  }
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
  std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
  for (const schedule::WorldEventNames& event : schedule::kWorldEvents) {
    smallest = std::min(smallest, values_.LeftTimeOf(event.event));
  }
  return smallest;
}

std::string EventSchedule::GetEventDataJson() {
  std::lock_guard lock(mutex_);
  if (!document_.isObject() && !document_.isNull()) {
    return "{}";
  }
  for (const schedule::WorldEventNames& event : schedule::kWorldEvents) {
    document_[MemberOf(event, "LeftTime")] = Json::Int64{values_.LeftTimeOf(event.event)};
  }
  return json::CompactJsonText(document_) + "\n";
}

}  // namespace data
