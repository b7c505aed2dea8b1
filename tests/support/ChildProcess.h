#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A program run by a test or benchmark, found on PATH when the name has no
// slash, its standard output and error going to `log` (/dev/null when
// empty). Ended with SIGTERM when the object goes away.
class ChildProcess {
 public:
  ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& log = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool IsStarted() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Sends SIGTERM and waits: the exit status, -1 when it did not exit normally
  // (or was never started). A child still there after 10 s fails the test
  // and is killed.
  int Stop();

 private:
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
