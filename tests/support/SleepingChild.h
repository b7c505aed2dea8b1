#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_support {

// A copy of /bin/sleep placed at `program` and started with the given
// argv[0] (the program's path when empty); killed and reaped when the object
// goes away. Pid() is -1 when it could not be started.
class SleepingChild {
 public:
  explicit SleepingChild(const std::filesystem::path& program, std::string argv0 = {});
  ~SleepingChild();
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support
