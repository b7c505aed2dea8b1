#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "LocalLog.h"

namespace data {

// When each daily report was last sent: section "report" of config.ini, one
// key per day key, the time in ms since 1970 as "%lld". Any thread; each
// report touches only its own key.
class ReportLog {
 public:
  // A report time that cannot be saved is written to `log` (may be null;
  // must outlive this object).
  explicit ReportLog(std::filesystem::path file, const LocalLog* log = nullptr)
      : file_(std::move(file)), log_(log) {}

  // A key that could change other lines of the file if written ('=', '[',
  // ']', a line break or NUL) is never used.
  static bool IsUsableKey(const std::string& dayKey);

  // The stored time, 0 when absent or not a number.
  std::int64_t LastReportTime(const std::string& dayKey) const;
  void RecordReport(const std::string& dayKey, std::int64_t timeMs) const;

 private:
  std::filesystem::path file_;
  const LocalLog* log_;
};

}  // namespace data
