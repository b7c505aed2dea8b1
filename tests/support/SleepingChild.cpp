#include "SleepingChild.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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
  }
}

SleepingChild::~SleepingChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace testing_support
