#include "ScheduleModel.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string_view>

#include "BuiltInSchedule.h"
#include "JsonText.h"

namespace schedule {

namespace {

constexpr std::int64_t kMaxPeriodMs = 7LL * 24 * 60 * 60 * 1000;

// How an anchor is written; '9' stands for a digit.
constexpr std::string_view kInstantPattern = "9999-99-99T99:99:99Z";
constexpr int kFirstYear = 1970;

// The remainder with the sign of `divisor`, so times before the anchor count
// like times after it.
std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) { return (value % divisor + divisor) % divisor; }

std::optional<std::string> ReadModelText(const std::filesystem::path& file, std::string& fault) {
  std::error_code ignored;
  std::ifstream in;
  if (std::filesystem::is_regular_file(file, ignored)) {
    in.open(file, std::ios::binary);
  }
  if (!in.is_open()) {
    fault = "cannot be read";
    return std::nullopt;
  }
  std::string text(ScheduleModel::kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > ScheduleModel::kMaxFileBytes) {
    fault = "is larger than " + std::to_string(ScheduleModel::kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  return text;
}

// ms since 1970 of a "YYYY-MM-DDTHH:MM:SSZ" text; empty when it is not one.
std::optional<std::int64_t> ParseUtcInstant(const std::string& text) {
  const bool isShaped = std::equal(text.begin(), text.end(), kInstantPattern.begin(), kInstantPattern.end(),
                                   [](char c, char shape) { return shape == '9' ? c >= '0' && c <= '9' : c == shape; });
  if (!isShaped) {
    return std::nullopt;
  }
  const auto field = [&](std::size_t position, std::size_t length) {
    int value = 0;
    for (std::size_t i = position; i < position + length; ++i) {
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  using namespace std::chrono;
  const year_month_day date{year{field(0, 4)}, month{static_cast<unsigned>(field(5, 2))},
                            day{static_cast<unsigned>(field(8, 2))}};
  const int hour = field(11, 2);
  const int minute = field(14, 2);
  const int second = field(17, 2);
  if (!date.ok() || date.year() < year{kFirstYear} || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const auto instant = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
  return duration_cast<milliseconds>(instant.time_since_epoch()).count();
}

bool HasOnlyMembers(const Json::Value& object, const std::string& prefix, const std::vector<std::string>& known,
                    std::string& fault) {
  for (const std::string& name : object.getMemberNames()) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      fault = prefix + name + " is not a member the model knows";
      return false;
    }
  }
  return true;
}

std::vector<std::string> KnownMembers(const WorldEventNames& event) {
  std::vector<std::string> members = {"anchor", "periodMs", "durationMs"};
  if (event.hasLocation) {
    members.insert(members.end(), {"leadMs", "locations"});
  }
  return members;
}

const Json::Value* FindMember(const Json::Value& object, const std::string& prefix, const char* key,
                              std::string& fault) {
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  if (member == nullptr) {
    fault = prefix + key + " is missing";
  }
  return member;
}

bool ReadInstant(const Json::Value& object, const std::string& prefix, const char* key, std::int64_t& ms,
                 std::string& fault) {
  const Json::Value* member = FindMember(object, prefix, key, fault);
  if (member == nullptr) {
    return false;
  }
  const std::optional<std::int64_t> instant = member->isString() ? ParseUtcInstant(member->asString()) : std::nullopt;
  if (!instant) {
    fault = prefix + key + " must be a UTC time written YYYY-MM-DDTHH:MM:SSZ, from " + std::to_string(kFirstYear);
    return false;
  }
  ms = *instant;
  return true;
}

// A whole number of milliseconds from 1 to `most`; `bound` says why `most`.
bool ReadMs(const Json::Value& object, const std::string& prefix, const char* key, std::int64_t most,
            const char* bound, std::int64_t& ms, std::string& fault) {
  const Json::Value* member = FindMember(object, prefix, key, fault);
  if (member == nullptr) {
    return false;
  }
  if (!member->isInt64() || member->asInt64() < 1 || member->asInt64() > most) {
    fault = prefix + key + " must be whole milliseconds from 1 to " + std::to_string(most) + " (" + bound + ")";
    return false;
  }
  ms = member->asInt64();
  return true;
}

bool ReadTexts(const Json::Value& object, const std::string& prefix, const char* key, std::vector<std::string>& texts,
               std::string& fault) {
  const Json::Value* member = FindMember(object, prefix, key, fault);
  if (member == nullptr) {
    return false;
  }
  const bool isTextList = member->isArray() && !member->empty() &&
                          std::all_of(member->begin(), member->end(),
                                      [](const Json::Value& v) { return v.isString() && !v.asString().empty(); });
  if (!isTextList) {
    fault = prefix + key + " must be a list of one or more non-empty texts";
    return false;
  }
  std::transform(member->begin(), member->end(), std::back_inserter(texts),
                 [](const Json::Value& v) { return v.asString(); });
  return true;
}

bool ReadCadence(const Json::Value& root, const WorldEventNames& kind, EventCadence& cadence, std::string& fault) {
  const Json::Value* object = FindMember(root, "", kind.name, fault);
  if (object == nullptr) {
    return false;
  }
  if (!object->isObject()) {
    fault = std::string(kind.name) + " must be an object";
    return false;
  }
  const std::string prefix = std::string(kind.name) + ".";
  return HasOnlyMembers(*object, prefix, KnownMembers(kind), fault) &&
         ReadInstant(*object, prefix, "anchor", cadence.anchorMs, fault) &&
         ReadMs(*object, prefix, "periodMs", kMaxPeriodMs, "7 days", cadence.periodMs, fault) &&
         ReadMs(*object, prefix, "durationMs", cadence.periodMs - 1, "below periodMs", cadence.durationMs, fault) &&
         (!kind.hasLocation ||
          (ReadMs(*object, prefix, "leadMs", cadence.periodMs - cadence.durationMs - 1,
                  "below periodMs - durationMs", cadence.leadMs, fault) &&
           ReadTexts(*object, prefix, "locations", cadence.locations, fault)));
}

std::optional<ScheduleModel::Cadences> ParseCadences(const std::string& text, std::string& fault) {
  const std::optional<Json::Value> root = json::ParseJsonObject(text);
  if (!root) {
    fault = "is not a JSON object";
    return std::nullopt;
  }
  std::vector<std::string> eventNames;
  for (const WorldEventNames& kind : kWorldEvents) {
    eventNames.emplace_back(kind.name);
  }
  if (!HasOnlyMembers(*root, "", eventNames, fault)) {
    return std::nullopt;
  }
  ScheduleModel::Cadences cadences;
  for (const WorldEventNames& kind : kWorldEvents) {
    if (!ReadCadence(*root, kind, cadences[IndexOf(kind.event)].emplace(), fault)) {
      return std::nullopt;
    }
  }
  return cadences;
}

std::string LocationOf(const EventCadence& cadence, std::int64_t occurrence) {
  if (cadence.locations.empty()) {
    return {};
  }
  const auto count = static_cast<std::int64_t>(cadence.locations.size());
  return cadence.locations[static_cast<std::size_t>(FloorMod(occurrence, count))];
}

}  // namespace

std::optional<ScheduleModel> ScheduleModel::Load(const std::filesystem::path& file, std::string& error) {
  std::string fault;
  const std::optional<std::string> text = ReadModelText(file, fault);
  if (!text) {
    error = "schedule file " + file.string() + ": " + fault;
    return std::nullopt;
  }
  return Parse(*text, file.string(), error);
}

std::optional<ScheduleModel> ScheduleModel::Parse(const std::string& text, const std::string& origin,
                                                  std::string& error) {
  std::string fault;
  std::optional<Cadences> cadences = ParseCadences(text, fault);
  if (!cadences) {
    error = "schedule file " + origin + ": " + fault;
    return std::nullopt;
  }
  return ScheduleModel(std::move(*cadences));
}

std::optional<ScheduleModel> ScheduleModel::BuiltIn(std::string& error) {
  return Parse(std::string(BuiltInScheduleText()), "(built in)", error);
}

std::optional<EventState> ScheduleModel::StateAt(WatchedEvent event, std::int64_t nowMs) const {
  if (!cadences_[IndexOf(event)]) {
    return std::nullopt;
  }
  const EventCadence& cadence = *cadences_[IndexOf(event)];
  const std::int64_t sinceAnchor = nowMs - cadence.anchorMs;
  const std::int64_t intoPeriod = FloorMod(sinceAnchor, cadence.periodMs);
  const std::int64_t occurrence = (sinceAnchor - intoPeriod) / cadence.periodMs;
  if (intoPeriod < cadence.durationMs) {
    return EventState{true, cadence.durationMs - intoPeriod, LocationOf(cadence, occurrence)};
  }
  const std::int64_t untilStart = cadence.periodMs - intoPeriod;
  return EventState{false, untilStart,
                    untilStart <= cadence.leadMs ? LocationOf(cadence, occurrence + 1) : std::string()};
}

Json::Value ScheduleModel::DocumentAt(std::int64_t nowMs) const {
  Json::Value document(Json::objectValue);
  for (const WorldEventNames& kind : kWorldEvents) {
    const EventState state = *StateAt(kind.event, nowMs);
    const std::string name = kind.name;
    document[name + "Status"] = state.isUnderWay;
    document[name + "LeftTime"] = Json::Int64{state.leftMs};
    if (!state.location.empty()) {
      document[name + "Location"] = state.location;
    }
  }
  document["currrentTime"] = Json::Int64{nowMs};
  return document;
}

}  // namespace schedule
