#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace data {

// The program's own record of failures that would otherwise leave no trace
// on the machine (a poll or an altar download that failed, a settings file
// that cannot be saved): one line each, the local time and the text,
// appended to a file and also written to standard error when that is a
// terminal. Any thread; writing never fails the caller.
//
//   LocalLog log(LocalLog::DefaultPath());
//   log.Write("poll failed: HTTP status 404");
class LocalLog {
 public:
  // A log larger than this is started afresh when the program starts.
  static constexpr std::uintmax_t kMaxBytes = 2 * 1024 * 1024;
  // Longer texts are cut, so outside input cannot flood the file.
  static constexpr std::size_t kMaxTextBytes = 1024;

  // log/emberwatch.log in the program's state folder.
  static std::filesystem::path DefaultPath();

  // Deletes the file when it is larger than kMaxBytes. An empty path writes
  // to standard error only.
  explicit LocalLog(std::filesystem::path file);

  // Appends one line; line breaks and other control characters in `text`
  // become spaces. The log folder is made when missing.
  void Write(std::string_view text) const;
  // Appends the line as Write does, and prints it on standard error also
  // when that is no terminal: for what a player asks about (updates).
  void WriteAndPrint(std::string_view text) const;

 private:
  enum class Printing { kOnTerminal, kAlways };
  void WriteLine(std::string_view text, Printing printing) const;
  void Append(const std::string& line) const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;  // keeps lines of different threads whole
};

}  // namespace data
