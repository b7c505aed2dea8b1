/*
 * Creates a throwaway system user with the machine's account tools, builds command lines that run
 * as that user, and finds its processes by reading /proc. The constructor leaves uid_ at 0 when a
 * step it checks fails, and Exists and the destructor go by that zero. Destruction kills the
 * user's processes, waits for them to go, then removes the account.
 */
#include "PlayerAccount.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "Environment.h"
#include "ExecArguments.h"
#include "ReadFile.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

constexpr std::chrono::seconds kKillDeadline{30};

// Runs an account tool to its end, its output dropped; whether it succeeded.
bool Run(std::vector<std::string> arguments) {
  const std::vector<char*> argv = os::ExecArguments(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added: standard output is already /dev/null when standard error
  // becomes a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const bool isStarted = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Without the isStarted check pid could still be -1, and waitpid would then reap any child of
  // the test.
  return isStarted && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "Uid:" of /proc/<pid>/status: the real user; -1 when it cannot be read.
long RealUid(const std::filesystem::path& process) {
  std::istringstream status(ReadFile(process / "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Uid:")) {
      // strtol skips the blank after "Uid:" and stops after the first number, the real uid; the
      // effective and later ones follow it.
      return std::strtol(line.c_str() + 4, nullptr, 10);
    }
  }
  return -1;
}

bool IsZombie(const std::filesystem::path& process) {
  const std::string stat = ReadFile(process / "stat");
  // The name stands in parentheses and may hold ") " itself, so the last one counts: "7 (a) b) Z
  // 1" gives Z. Text without it, such as empty text, counts as a zombie, so the process is
  // skipped.
  const std::size_t state = stat.rfind(") ");
  return state == std::string::npos || stat.compare(state + 2, 1, "Z") == 0;
}

}  // namespace

PlayerAccount::PlayerAccount(const std::filesystem::path& home)
    : name_("emberwatch-player-" + std::to_string(getpid())), home_(home) {
  if (geteuid() != 0) {
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(home_, error);
  if (!Run({"useradd", "--system", "--no-create-home", "--home-dir", home_.string(), "--shell", "/usr/sbin/nologin",
            "--user-group", name_})) {
    return;
  }
  const passwd* account = getpwnam(name_.c_str());
  // The folder was made by root, so without the chown the account could not write to its own home.
  if (account == nullptr || chown(home_.c_str(), account->pw_uid, account->pw_gid) != 0) {
    return;
  }
  std::filesystem::permissions(home_, std::filesystem::perms::owner_all, error);
  // Set last, so Exists is true only once the home belongs to the account.
  uid_ = account->pw_uid;
  gid_ = account->pw_gid;
}

PlayerAccount::~PlayerAccount() {
  // With uid_ at 0, Processes would list root's processes and the loop would kill them.
  if (uid_ != 0) {
    for (const Process& process : Processes()) {
      kill(process.pid, SIGKILL);
    }
    WaitFor([this] { return Processes().empty(); }, kKillDeadline);
  }
  // -f: zombies of the account may wait for a reaper that never comes.
  Run({"userdel", "-f", name_});
}

std::vector<std::string> PlayerAccount::Command(const std::vector<std::string>& environment,
                                                const std::vector<std::string>& arguments) const {
  // setpriv and env each replace themselves with the next program, so the pid the caller starts
  // becomes that of the program itself.
  std::vector<std::string> command = {"setpriv", "--reuid", std::to_string(uid_), "--regid", std::to_string(gid_),
                                      "--clear-groups", "--", "env", "-i"};
  // env takes the leading NAME=value words as settings and the first other word as the program, so
  // the environment must come before the arguments.
  command.insert(command.end(), environment.begin(), environment.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<PlayerAccount::Process> PlayerAccount::Processes() const {
  std::vector<Process> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || RealUid(entry.path()) != static_cast<long>(uid_) ||
        IsZombie(entry.path())) {
      continue;
    }
    std::string command = ReadFile(entry.path() / "comm");
    // On empty text npos + 1 wraps to 0, and erasing from 0 does nothing.
    command.erase(command.find_last_not_of('\n') + 1);
    processes.push_back({static_cast<pid_t>(std::stol(name)), command});
  }
  return processes;
}

}  // namespace testing_support
