#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FileWrite.h"

namespace os {

namespace {

// Makes a finished rename durable. A folder that cannot be synced (some file
// systems refuse) still holds the complete new file, so the result is ignored.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool ReplaceFile(const std::filesystem::path& file, std::string_view text, mode_t mode) {
  std::string temporary = file.string() + std::string(kReplacementInfix) + std::string(kReplacementPattern);
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool isWritten = fchmod(fd, mode) == 0 && WriteAll(fd, text) == 0 && fsync(fd) == 0;
  const bool isClosed = close(fd) == 0;
  if (!isWritten || !isClosed || rename(temporary.c_str(), file.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(file.parent_path());
  return true;
}

}  // namespace os
