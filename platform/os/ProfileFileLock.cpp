#include "ProfileFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace os {
namespace {

// A holder keeps the lock for one read-modify-write: milliseconds.
constexpr auto kLongestWait = std::chrono::seconds{2};
constexpr auto kRetryStep = std::chrono::milliseconds{2};
constexpr mode_t kLockFileMode = 0644;

}  // namespace

ProfileFileLock::ProfileFileLock(const std::filesystem::path& file)
    : fd_(file.empty() ? -1 : open((file.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kLockFileMode)) {
  if (fd_ < 0) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    std::this_thread::sleep_for(kRetryStep);
  }
  isHeld_ = true;
}

ProfileFileLock::~ProfileFileLock() {
  if (fd_ >= 0) {
    close(fd_);  // releases the lock
  }
}

}  // namespace os
