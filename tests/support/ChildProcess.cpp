/*
 * Starts a program with posix_spawnp and ends it with SIGTERM, or with SIGKILL when it lingers.
 * The two halves share pid_, which is positive while a child is held and -1 after a failed spawn
 * or a finished Stop, so the destructor's Stop returns at once after an explicit one.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "WaitFor.h"

extern char** environ;

namespace testing_support {

namespace {

constexpr std::chrono::milliseconds kStopGrace{10000};

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& log)
    : name_(arguments.empty() ? std::string() : arguments.front()) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const std::string output = log.empty() ? "/dev/null" : log.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: standard error becomes a duplicate of the opened
  // file and shares its offset, so neither stream overwrites the other.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { Stop(); }

int ChildProcess::Stop() {
  if (pid_ <= 0) {
    return -1;
  }
  kill(pid_, SIGTERM);
  int status = 0;
  // A child that outlives SIGTERM is a fault of its own: said, then killed,
  // so the test ends instead of hanging.
  // -1: the test has reaped it already.
  const auto isGone = [&] {
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    return reaped == pid_ || reaped == -1;
  };
  if (!WaitFor(isGone, kStopGrace)) {
    ADD_FAILURE() << name_ << " (pid " << pid_ << ") did not end within " << kStopGrace.count()
                  << " ms of SIGTERM";
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  // Forgets the reaped pid, which the system may give to another process.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
