#pragma once

#include <filesystem>

namespace os {

// An exclusive advisory lock shared by every process that changes a settings
// file: flock on "<file>.lock" beside it (the file itself is replaced by
// rename, so it cannot carry the lock). Waits a bounded time for another
// holder, so a stuck process cannot hang the caller. Released when the
// object goes away or the process ends. A file without a name is never
// held, and no lock file is made for it.
//
//   ProfileFileLock lock(file);
//   if (!lock.IsHeld()) return false;
class ProfileFileLock {
 public:
  explicit ProfileFileLock(const std::filesystem::path& file);
  ~ProfileFileLock();
  ProfileFileLock(const ProfileFileLock&) = delete;
  ProfileFileLock& operator=(const ProfileFileLock&) = delete;

  // False when the lock file cannot be opened or another holder kept the
  // lock past the wait.
  bool IsHeld() const { return isHeld_; }

 private:
  int fd_;
  bool isHeld_ = false;
};

}  // namespace os
