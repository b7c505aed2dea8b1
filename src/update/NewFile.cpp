#include "NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FileWrite.h"

namespace update {

int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    return errno;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return errno;
  }
  int error = os::WriteAll(fd, bytes);
  if (error == 0 && fsync(fd) != 0) {
    error = errno;
  }
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(path.c_str());
  }
  return error;
}

}  // namespace update
