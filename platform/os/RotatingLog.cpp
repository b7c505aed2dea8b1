#include "RotatingLog.h"

#include <cstdio>

namespace os {

RotatingLog::RotatingLog(std::filesystem::path file, std::uintmax_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {}

void RotatingLog::Append(std::string_view text) {
  text = text.substr(0, static_cast<std::size_t>(maxBytes_));
  std::lock_guard lock(mutex_);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file_, error);
  if (!error && size + text.size() > maxBytes_) {
    std::filesystem::path older = file_;
    older += ".1";
    std::filesystem::rename(file_, older, error);
  }
  if (std::FILE* log = std::fopen(file_.c_str(), "ab")) {
    std::fwrite(text.data(), 1, text.size(), log);
    std::fclose(log);
  }
}

}  // namespace os
