#include "NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace update {

namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) {
      return errno;
    }
    bytes.remove_prefix(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    return errno;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return errno;
  }
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(path.c_str());
  }
  return error;
}

}  // namespace update
