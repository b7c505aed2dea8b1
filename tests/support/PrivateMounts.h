#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Mounts that only the calling thread and the processes it starts from then
// on see: the thread enters a mount namespace of its own whose mounts
// propagate nowhere, so nothing reaches the machine's. The mounts go, and
// the thread returns to its namespace, when the object goes away. Needs
// root (CAP_SYS_ADMIN); IsReady says whether it got the namespace.
//
//   PrivateMounts mounts;
//   ASSERT_TRUE(mounts.IsReady()) << mounts.Error();
//   ASSERT_TRUE(mounts.MountTmpfs(folder, 1 << 20));   // a disk of 1 MiB
//
// The thread that made it only.
class PrivateMounts {
 public:
  PrivateMounts();
  ~PrivateMounts();
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;

  bool IsReady() const { return original_ >= 0 && error_.empty(); }
  // What failed, for the test's message.
  const std::string& Error() const { return error_; }

  // An empty tmpfs of `bytes` over `folder`: a small disk that fills up.
  bool MountTmpfs(const std::filesystem::path& folder, std::size_t bytes);
  // `folder` as it is, read-only for everyone, root included.
  bool MakeReadOnly(const std::filesystem::path& folder);

 private:
  bool Failed(const std::string& what);

  int original_ = -1;  // the thread's own namespace, to return to
  std::string error_;
  std::vector<std::filesystem::path> mounted_;
};

}  // namespace testing_support
