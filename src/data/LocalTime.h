#pragma once

#include <cstdint>
#include <string>

namespace data {

// Times are milliseconds since 1970-01-01 UTC, read in the machine's local
// time zone (TZ, daylight saving applied). Any thread.

// "2026-12-15T20:30:00+08:00": the whole seconds of `ms` in local time with
// the zone's offset, a colon between its hours and minutes.
std::string FormatLocalTime(std::int64_t ms);

// The local calendar day holding `ms`: from its midnight to 23:59:59.999.
struct LocalDay {
  std::int64_t startMs;
  std::int64_t endMs;

  bool Contains(std::int64_t ms) const { return ms >= startMs && ms <= endMs; }
};
LocalDay LocalDayOf(std::int64_t ms);

}  // namespace data
