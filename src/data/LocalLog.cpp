#include "LocalLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "LocalTime.h"
#include "ModulePath.h"

namespace data {
namespace {

constexpr mode_t kNewLogMode = 0644;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string PrintableLine(std::string_view text) {
  std::string line(text.substr(0, LocalLog::kMaxTextBytes));
  std::replace_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
                  ' ');
  return FormatLocalTime(NowMs()) + " " + line + "\n";
}

}  // namespace

std::filesystem::path LocalLog::DefaultPath() {
  return os::WritableFolder(os::FolderKind::State) / "log" / "emberwatch.log";
}

LocalLog::LocalLog(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code error;
  if (!file_.empty() && std::filesystem::file_size(file_, error) > kMaxBytes && !error) {
    std::filesystem::remove(file_, error);
  }
}

void LocalLog::Write(std::string_view text) const { WriteLine(text, Printing::kOnTerminal); }

void LocalLog::WriteAndPrint(std::string_view text) const { WriteLine(text, Printing::kAlways); }

void LocalLog::WriteLine(std::string_view text, Printing printing) const {
  const std::string line = PrintableLine(text);
  std::lock_guard lock(mutex_);
  if (printing == Printing::kAlways || isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "emberwatch: %s", line.c_str());
  }
  if (!file_.empty()) {
    Append(line);
  }
}

void LocalLog::Append(const std::string& line) const {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  const int fd = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewLogMode);
  if (fd < 0) {
    return;
  }
  // One write call, so the line lands whole even beside another writer.
  [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
  close(fd);
}

}  // namespace data
