#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <json/value.h>

#include "ScheduleSnapshot.h"

namespace data {

// The event document of the last poll and the values read from it, counted
// down once a second. Every member takes the one data lock for its whole
// duration, so any thread may call any of them.
class EventSchedule {
 public:
  // Replaces the document with `body` and reads the members it holds.
  // Returns true when the whole document was read; false when it is not a
  // JSON object or a member has a type that cannot be converted (the values
  // read before that member stay).
  bool Parse(const std::string& body);

  // Counts every left time that has a value down by one second; a value
  // within a second of the lowest 64-bit value becomes that value. A value
  // that lands on -1 reads as "no value" from then on.
  void TickSecond();
  // Sets every left time to "no value"; statuses and document stay.
  void ResetLeftTimes();

  void RecordPollStatus(std::int32_t status);
  std::int32_t GetLastFetchStatus() const;

  ScheduleSnapshot GetSnapshot() const;
  std::int64_t SmallestLeftTime() const;

  // The document with the current left times written into it, as one line
  // of compact JSON ending with a line feed; "{}" when the document is not
  // an object.
  std::string GetEventDataJson();

 private:
  mutable std::mutex mutex_;
  Json::Value document_;
  std::int32_t lastPollStatus_ = 0;
  ScheduleSnapshot values_;
  std::int64_t currentTime_ = 0;  // the server's clock, kept as the pages see it in the document
};

}  // namespace data
