/*
 * Repeats write until the view is empty, cutting off what each call took; an EINTR cuts nothing
 * and tries again.
 */
#include "FileWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace os {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) {
      return errno;
    }
    bytes.remove_prefix(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  return 0;
}

}  // namespace os
