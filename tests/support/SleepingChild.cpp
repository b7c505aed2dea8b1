#include "SleepingChild.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "WaitFor.h"

extern char** environ;

namespace testing_support {

SleepingChild::SleepingChild(const std::filesystem::path& program, std::string argv0) {
  std::error_code error;
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    return;
  }
  if (argv0.empty()) {
    argv0 = program.string();
  }
  std::string seconds = "30";
  char* argv[] = {argv0.data(), seconds.data(), nullptr};
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    pid_ = -1;
    return;
  }
  // The spawn returns while the kernel may still be setting up the new
  // program: its arguments show only once that is done.
  const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
  WaitFor([&cmdline] {
    std::ifstream file(cmdline);
    return std::istreambuf_iterator<char>(file) != std::istreambuf_iterator<char>();
  });
}

SleepingChild::~SleepingChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace testing_support
