#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "WindowTypes.h"

namespace update {

// What the download thread tells the window that waits for it.
struct DownloadNotice {
  enum Kind : std::int32_t { kFailed = 1, kProgress = 2, kWritten = 3, kNotWritable = 4, kStalled = 5 };
  Kind kind = kFailed;
  std::int32_t error = 0;   // libcurl's result code (kFailed), else 0
  std::int32_t status = 0;  // the HTTP status (kFailed), else 0
  // libcurl's text (kFailed), what kept the file from being written
  // (kNotWritable: a full disk, permissions, another cause), else empty.
  std::wstring message;
};

// Downloads the update into the target file on a thread of its own and
// reports through notices run on the notify window's thread (os::PostTask:
// a notice for a window that is gone is dropped). The percentage goes with
// progress notices, 0 with the others. A transfer that brings less than
// kProgressBytes in kStallTime fails as stalled; a file that cannot be
// written whole is removed. Start and Stop: the notify window's thread; the
// object joins its thread when it goes away.
class UpdateDownload {
 public:
  // Less than this much in kStallTime is no progress: a trickle of a few
  // bytes a second would keep the player waiting for hours.
  static constexpr std::int64_t kProgressBytes = 16 * 1024;
  static constexpr std::chrono::seconds kStallTime{30};

  using NoticeHandler = std::function<void(int percentage, const DownloadNotice& notice)>;

  UpdateDownload() = default;
  ~UpdateDownload();
  UpdateDownload(const UpdateDownload&) = delete;
  UpdateDownload& operator=(const UpdateDownload&) = delete;

  void SetTarget(std::filesystem::path target, os::HWND notifyWindow, NoticeHandler onNotice);
  // Stops a running download, deletes the target file and downloads `url` anew.
  void Start(const std::string& url);
  // Asks the thread to give up and waits for it; the transfer ends at its
  // next progress report.
  void Stop();

 private:
  void Download(const std::string& url);
  void WriteTarget(const std::string& bytes) const;
  bool OnProgress(std::int64_t total, std::int64_t received);
  // Whether the transfer has brought too little for too long.
  bool IsStalled(std::int64_t received);
  void Post(int percentage, DownloadNotice notice) const;

  std::filesystem::path target_;
  os::HWND notifyWindow_ = 0;
  NoticeHandler onNotice_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Milliseconds of the steady clock before which no progress is posted.
  double nextProgressAt_ = 0;
  // The download thread's own: when the transfer last made progress, and
  // how much it had then.
  std::chrono::steady_clock::time_point progressedAt_;
  std::int64_t progressedTo_ = 0;
  bool isStalled_ = false;
};

}  // namespace update
