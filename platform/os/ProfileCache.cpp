#include "ProfileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace os {
namespace {

constexpr mode_t kPermissionBits = 0777;

bool IsBefore(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The clock file times are taken from, at its own coarse resolution.
timespec CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

// The whole text of an open regular file of at most maxBytes; nothing else.
std::optional<std::string> ReadText(int fd, const struct stat& info, std::size_t maxBytes) {
  if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return std::nullopt;
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) {
      return text;
    }
    if (count < 0 && errno != EINTR) {
      return std::nullopt;
    }
    if (count > 0) {
      if (text.size() + static_cast<std::size_t>(count) > maxBytes) {
        return std::nullopt;  // grew since fstat
      }
      text.append(buffer, static_cast<std::size_t>(count));
    }
  }
}

}  // namespace

bool ProfileCache::Identity::operator==(const Identity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

const ProfileCache::Profile* ProfileCache::Read(const std::filesystem::path& file, std::size_t maxBytes) {
  if (IsCurrent(file)) {
    return &profile_;
  }
  isReusable_ = false;
  return Reload(file, maxBytes) ? &profile_ : nullptr;
}

bool ProfileCache::IsCurrent(const std::filesystem::path& file) const {
  struct stat info {};
  return isReusable_ && file == file_ && stat(file.c_str(), &info) == 0 &&
         Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim} == identity_;
}

bool ProfileCache::Reload(const std::filesystem::path& file, std::size_t maxBytes) {
  const timespec readAt = CoarseNow();
  // O_NONBLOCK: a FIFO in the file's place must not hang the caller.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) {
      return false;
    }
    profile_ = Profile{};
    return true;
  }
  struct stat info {};
  const std::optional<std::string> text = fstat(fd, &info) == 0 ? ReadText(fd, info, maxBytes) : std::nullopt;
  close(fd);
  if (!text) {
    return false;
  }
  profile_ = Profile{ProfileDocument(*text), static_cast<mode_t>(info.st_mode & kPermissionBits)};
  file_ = file;
  identity_ = Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  isReusable_ = IsBefore(info.st_mtim, readAt);
  return true;
}

}  // namespace os
