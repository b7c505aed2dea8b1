#include "UpdateDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "HttpRequests.h"
#include "NewFile.h"
#include "TextConversion.h"
#include "Translation.h"
#include "WindowApi.h"

namespace update {

namespace {

constexpr double kProgressSpacingMs = 1.0 / 60.0;
constexpr mode_t kDownloadMode = 0755;
constexpr wchar_t kNotWritable[] = L"写入文件权限不足，请检查文件是否被占用！";
constexpr wchar_t kDiskFull[] = L"磁盘空间不足，无法保存更新，请清理磁盘后重试！";
constexpr wchar_t kCannotWrite[] = L"无法写入更新文件：%s";

// What the player is told when the download cannot be written: a full disk
// and missing rights each have their own words.
std::wstring WriteFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return os::Translate(kDiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return os::Translate(kNotWritable);
    default: {
      std::wstring text = os::Translate(kCannotWrite);
      const std::wstring reason = os::Utf8ToWide(std::strerror(error));
      const std::size_t at = text.find(L"%s");
      return at == std::wstring::npos ? text + reason : text.replace(at, 2, reason);
    }
  }
}

double TickMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The download's own stall rule (IsStalled) is stricter than libcurl's
// speed limit, and gives the player its own message.
net::TransferLimits DownloadLimits() {
  net::TransferLimits limits = net::TransferLimits::ForDownloads();
  limits.lowSpeedBytesPerSecond = 0;
  return limits;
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
  progressedAt_ = std::chrono::steady_clock::now();
  progressedTo_ = 0;
  isStalled_ = false;
  // Only the name goes: a link there is removed, not what it points to.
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
      net::GetWithProgress(url, [this](std::int64_t total, std::int64_t received) { return OnProgress(total, received); },
                           DownloadLimits());
  if (isStalled_) {
    Post(0, {DownloadNotice::kStalled, 0, 0, {}});
    return;
  }
  if (response.error.code != 0 || response.status_code != 200) {
    Post(0, {DownloadNotice::kFailed, response.error.code, static_cast<std::int32_t>(response.status_code),
             os::Utf8ToWide(response.error.message)});
    return;
  }
  WriteTarget(response.text);
}

void UpdateDownload::WriteTarget(const std::string& bytes) const {
  const int error = WriteNewFile(target_, bytes, kDownloadMode);
  Post(0, error == 0 ? DownloadNotice{DownloadNotice::kWritten, 0, 0, {}}
                     : DownloadNotice{DownloadNotice::kNotWritable, 0, 0, WriteFailureText(error)});
}

bool UpdateDownload::OnProgress(std::int64_t total, std::int64_t received) {
  if (stop_ || IsStalled(received)) {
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

bool UpdateDownload::IsStalled(std::int64_t received) {
  const auto now = std::chrono::steady_clock::now();
  if (received - progressedTo_ >= kProgressBytes) {
    progressedAt_ = now;
    progressedTo_ = received;
  }
  isStalled_ = now - progressedAt_ >= kStallTime;
  return isStalled_;
}

void UpdateDownload::Post(int percentage, DownloadNotice notice) const {
  os::PostTask(notifyWindow_, [onNotice = onNotice_, percentage, notice = std::move(notice)] { onNotice(percentage, notice); });
}

}  // namespace update
