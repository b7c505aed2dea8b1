#include "InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace os {

namespace {

constexpr std::size_t kMaxNameLength = 64;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;

bool IsPlainWord(const std::string& name) {
  return !name.empty() && name.size() <= kMaxNameLength && std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
  });
}

// /tmp/emberwatch-<uid>, made on first use. Another user could have made it
// first (or put a symlink there), so it is used only when it is a real folder
// of ours that nobody else may enter.
std::optional<std::string> PrivateTemporaryFolder() {
  const std::string folder = "/tmp/emberwatch-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
      (status.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return folder;
}

std::optional<std::string> LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return std::string(runtime);
  }
  return PrivateTemporaryFolder();
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, bool& alreadyExisted) {
  alreadyExisted = false;
  if (!IsPlainWord(name)) {
    return nullptr;
  }
  const std::optional<std::string> folder = LockFolder();
  if (!folder) {
    return nullptr;
  }
  const std::string path = *folder + "/emberwatch-" + name + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd < 0) {
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    alreadyExisted = errno == EWOULDBLOCK;
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { close(fd_); }

}  // namespace os
