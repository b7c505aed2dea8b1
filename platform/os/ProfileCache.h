#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "ProfileDocument.h"

namespace os {

// The settings file as last read, parsed, kept while the file stays as it was
// (same device, inode, size and modification time), so that reading many keys
// reads and parses the file once. A file modified in the same clock tick as
// its reading is read again next time, since a change within that tick could
// leave its time unchanged. One file at a time; the caller serialises calls.
class ProfileCache {
 public:
  struct Profile {
    ProfileDocument document{""};
    std::optional<mode_t> mode;  // permission bits to keep; none for a missing file
  };

  // The file's document (empty for a missing file); null when the file is
  // not a regular one, cannot be read or is larger than `maxBytes`. Valid
  // until the next call.
  const Profile* Read(const std::filesystem::path& file, std::size_t maxBytes);
  // Makes the next Read read the file again.
  void Forget() { isReusable_ = false; }

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Identity& other) const;
  };

  bool IsCurrent(const std::filesystem::path& file) const;
  // Reads and parses the file into profile_; false when it cannot.
  bool Reload(const std::filesystem::path& file, std::size_t maxBytes);

  std::filesystem::path file_;
  Identity identity_;
  Profile profile_;
  bool isReusable_ = false;
};

}  // namespace os
