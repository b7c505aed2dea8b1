#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace data {

// When each daily report was last sent: section "report" of config.ini, one
// key per day key, the time in ms since 1970 as "%lld". Any thread; each
// report touches only its own key.
class ReportLog {
 public:
  explicit ReportLog(std::filesystem::path file) : file_(std::move(file)) {}

  // A key that could change other lines of the file if written ('=', '[',
  // ']', a line break or NUL) is never used.
  static bool IsUsableKey(const std::string& dayKey);

  // The stored time, 0 when absent or not a number.
  std::int64_t LastReportTime(const std::string& dayKey) const;
  void RecordReport(const std::string& dayKey, std::int64_t timeMs) const;

 private:
  std::filesystem::path file_;
};

}  // namespace data
