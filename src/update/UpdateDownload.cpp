#include "UpdateDownload.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "HttpRequests.h"
#include "TextConversion.h"
#include "Translation.h"
#include "WindowApi.h"

namespace update {

namespace {

constexpr double kProgressSpacingMs = 1.0 / 60.0;
constexpr wchar_t kNotWritable[] = L"写入文件权限不足，请检查文件是否被占用！";

double TickMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

UpdateDownload::~UpdateDownload() { Stop(); }

void UpdateDownload::SetTarget(std::filesystem::path target, os::HWND notifyWindow, NoticeHandler onNotice) {
  target_ = std::move(target);
  notifyWindow_ = notifyWindow;
  onNotice_ = std::move(onNotice);
}

void UpdateDownload::Start(const std::string& url) {
  Stop();
  stop_ = false;
  nextProgressAt_ = 0;
  std::error_code ignored;
  std::filesystem::remove(target_, ignored);
  thread_ = std::thread([this, url] { Download(url); });
}

void UpdateDownload::Stop() {
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
}

void UpdateDownload::Download(const std::string& url) {
  const net::Response response =
      net::GetWithProgress(url, [this](std::int64_t total, std::int64_t received) { return OnProgress(total, received); });
  if (response.error.code != 0 || response.status_code != 200) {
    Post(0, {DownloadNotice::kFailed, response.error.code, static_cast<std::int32_t>(response.status_code),
             os::Utf8ToWide(response.error.message)});
    return;
  }
  std::ofstream out(target_, std::ios::binary | std::ios::app);
  if (!out) {
    Post(0, {DownloadNotice::kNotWritable, 0, 0, os::Translate(kNotWritable)});
    return;
  }
  out.write(response.text.data(), static_cast<std::streamsize>(response.text.size()));
  out.close();
  Post(0, out ? DownloadNotice{DownloadNotice::kWritten, 0, 0, {}} : DownloadNotice{DownloadNotice::kNotWritable, 0, 0, os::Translate(kNotWritable)});
}

bool UpdateDownload::OnProgress(std::int64_t total, std::int64_t received) {
  if (stop_) {
    return false;
  }
  if (total <= 0) {
    return true;
  }
  const auto percentage = static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  const double now = TickMilliseconds();
  if (now >= nextProgressAt_ || percentage == 100) {
    nextProgressAt_ = std::max(nextProgressAt_ + kProgressSpacingMs, now + kProgressSpacingMs);
    Post(percentage, {DownloadNotice::kProgress, 0, 0, {}});
  }
  return true;
}

void UpdateDownload::Post(int percentage, DownloadNotice notice) const {
  os::PostTask(notifyWindow_, [onNotice = onNotice_, percentage, notice = std::move(notice)] { onNotice(percentage, notice); });
}

}  // namespace update
