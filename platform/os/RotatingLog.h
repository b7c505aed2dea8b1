#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace os {

// A log file that stays within its bound while the program runs: when an
// append would take it past kMaxBytes, the file becomes "<name>.1"
// (replacing the older one) and a new one starts. A single text longer
// than the bound keeps its first kMaxBytes. Any thread; failures to write
// lose the text and are not reported.
//
//   RotatingLog log(folder / "console.log");
//   log.Append("Message: ...\r\n");
class RotatingLog {
 public:
  static constexpr std::uintmax_t kMaxBytes = 2 * 1024 * 1024;

  explicit RotatingLog(std::filesystem::path file, std::uintmax_t maxBytes = kMaxBytes);

  void Append(std::string_view text);
  const std::filesystem::path& File() const { return file_; }

 private:
  const std::filesystem::path file_;
  const std::uintmax_t maxBytes_;
  std::mutex mutex_;
};

}  // namespace os
