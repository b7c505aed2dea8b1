/*
 * Moves the calling thread into a mount namespace of its own, mounts there, and on destruction
 * takes the mounts off and moves the thread back. A failure is kept in error_, which IsReady looks
 * at, so after one failed mount the later ones are refused too.
 */
#include "PrivateMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

// Opened before unshare, since afterwards this path would name the new namespace.
PrivateMounts::PrivateMounts() : original_(open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC)) {
  // The new namespace inherits shared propagation, so the mounts are made private before anything
  // is mounted; otherwise a mount could spread back to the machine's.
  if (original_ < 0) {
    Failed("cannot open the thread's mount namespace");
  } else if (unshare(CLONE_NEWNS) != 0) {
    Failed("cannot make a mount namespace (root only)");
  } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    Failed("cannot make the mounts private");
  }
}

PrivateMounts::~PrivateMounts() {
  // Newest first, so a mount made over or inside an earlier one goes before it. MNT_DETACH works
  // even while the mount is busy.
  for (auto folder = mounted_.rbegin(); folder != mounted_.rend(); ++folder) {
    umount2(folder->c_str(), MNT_DETACH);
  }
  if (original_ >= 0) {
    setns(original_, CLONE_NEWNS);
    close(original_);
  }
}

bool PrivateMounts::MountTmpfs(const std::filesystem::path& folder, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (!IsReady() || mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return Failed("cannot mount a tmpfs on " + folder.string());
  }
  mounted_.push_back(folder);
  return true;
}

bool PrivateMounts::MakeReadOnly(const std::filesystem::path& folder) {
  if (!IsReady() || mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("cannot bind " + folder.string());
  }
  // Recorded before the remount, so the destructor removes the bind even if that fails.
  mounted_.push_back(folder);
  // A first bind ignores MS_RDONLY; it takes this second call to apply it.
  if (mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return Failed("cannot make " + folder.string() + " read-only");
  }
  return true;
}

bool PrivateMounts::Failed(const std::string& what) {
  error_ = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace testing_support
