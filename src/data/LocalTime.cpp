#include "LocalTime.h"

#include <ctime>

namespace data {

namespace {

constexpr std::int64_t kMsPerSecond = 1000;

std::tm LocalCalendarTime(std::int64_t ms) {
  // Floor division, so times before 1970 land in the right second too.
  const std::time_t seconds =
      static_cast<std::time_t>(ms / kMsPerSecond - (ms % kMsPerSecond < 0 ? 1 : 0));
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::int64_t LocalMs(std::tm local, int hour, int minute, int second) {
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // let the zone say whether daylight saving applies then
  return static_cast<std::int64_t>(std::mktime(&local)) * kMsPerSecond;
}

}  // namespace

std::string FormatLocalTime(std::int64_t ms) {
  const std::tm local = LocalCalendarTime(ms);
  char text[30];
  std::string formatted(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local));
  if (formatted.size() > 2) {
    formatted.insert(formatted.size() - 2, ":");
  }
  return formatted;
}

LocalDay LocalDayOf(std::int64_t ms) {
  const std::tm local = LocalCalendarTime(ms);
  return {LocalMs(local, 0, 0, 0), LocalMs(local, 23, 59, 59) + 999};
}

}  // namespace data
