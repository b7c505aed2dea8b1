#pragma once

#include <memory>
#include <string>

namespace os {

// A named lock that at most one process of the user holds at a time: the
// file `emberwatch-<name>.lock` in $XDG_RUNTIME_DIR (or, without it, in a
// private folder /tmp/emberwatch-<uid>) held with flock. The lock goes away
// with the object, or with the process however it ends.
// Usage: bool running; auto lock = InstanceLock::Acquire("main", running);
class InstanceLock {
 public:
  // Any thread. The lock when it was free. nullptr with `alreadyExisted`
  // true when another holder has it; nullptr with `alreadyExisted` false
  // when it cannot be taken at all (`name` not a plain word of letters,
  // digits, '-' and '_'; no safe folder; the lock file a symlink).
  static std::unique_ptr<InstanceLock> Acquire(const std::string& name, bool& alreadyExisted);

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace os
