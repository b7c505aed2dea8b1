/*
 * Finds, starts and ends the engine's process. Start joins it to us by a socket pair, prepares
 * arguments and environment, then forks; the child arranges its descriptors and executes the
 * binary. Stop closes our end first, which the engine sees as the end of its debugging pipe, and
 * uses force only if it lingers.
 */
#include "engine/EngineProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "ExecArguments.h"

extern char** environ;

namespace browser::engine {

namespace {

// The packaged launcher of the headless shell is a shell script that does
// not exec; starting the binary itself keeps the parent-death signal on the
// engine's own process.
constexpr const char* kHeadlessShells[] = {"/usr/lib/chromium/chromium-headless-shell",
                                           "/usr/bin/chromium-headless-shell"};
constexpr const char* kFullChromium[] = {"/usr/lib/chromium/chromium", "/usr/bin/chromium"};
// Descriptors below this stay free for the child's 0..4 while it arranges them.
constexpr int kHighDescriptor = 10;
constexpr auto kExitGrace = std::chrono::seconds{3};

bool IsExecutable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Takes over `fd` and closes it in either case; a negative result means there is no descriptor
// left to close.
int MoveHigh(int fd) {
  if (fd < 0) {
    return -1;
  }
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, kHighDescriptor);
  close(fd);
  return high;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ExecEngine(pid_t parent, int engineSocket, int logFd, char* const* argv, char* const* envp) {
  // The death signal is not sent for a parent that died before prctl, so the parent is compared
  // afterwards with the one that forked.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
    _exit(127);
  }
  const int nullFd = open("/dev/null", O_RDWR);
  // The copies made by dup2 lose close-on-exec and so survive execve. The engine reads commands
  // from 3 and writes to 4; both are the same two-way socket.
  if (nullFd < 0 || dup2(nullFd, 0) < 0 || dup2(nullFd, 1) < 0 || dup2(logFd >= 0 ? logFd : nullFd, 2) < 0 ||
      dup2(engineSocket, 3) < 0 || dup2(engineSocket, 4) < 0) {
    _exit(127);
  }
  close_range(5, ~0U, 0);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Our environment, with HOME replaced when `home` is set.
std::vector<std::string> EngineEnvironment(const std::string& home) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The inherited HOME is left out when a new one follows, so the engine sees a single entry.
    if (home.empty() || !std::string_view(*entry).starts_with("HOME=")) {
      environment.emplace_back(*entry);
    }
  }
  if (!home.empty()) {
    environment.push_back("HOME=" + home);
  }
  return environment;
}

}  // namespace

EngineProcess::~EngineProcess() { Stop(); }

// A configured path that cannot be executed gives an empty result, without falling back to the
// installed binaries.
std::string EngineProcess::FindExecutable(const std::string& configured) {
  if (!configured.empty()) {
    return IsExecutable(configured) ? configured : std::string();
  }
  for (const char* path : kHeadlessShells) {
    if (IsExecutable(path)) {
      return path;
    }
  }
  for (const char* path : kFullChromium) {
    if (IsExecutable(path)) {
      return path;
    }
  }
  return {};
}

// Looks at the whole path: /usr/bin/chromium needs the switch, /usr/bin/chromium-headless-shell
// does not.
bool EngineProcess::NeedsHeadlessSwitch(const std::string& executable) {
  return executable.find("headless") == std::string::npos;
}

// True means that the fork worked. If execve fails, the child exits with 127 and its end of the
// socket closes.
bool EngineProcess::Start(const std::vector<std::string>& argv, const std::string& logFile, const std::string& home) {
  Stop();
  int sockets[2];
  if (argv.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return false;
  }
  const int ours = MoveHigh(sockets[0]);
  const int theirs = MoveHigh(sockets[1]);
  const int logFd = log_.Start(logFile, kHighDescriptor);
  // Made before the fork: the child may only make async-signal-safe calls.
  std::vector<std::string> arguments = argv;
  std::vector<char*> rawArgv = os::ExecArguments(arguments);
  std::vector<std::string> environment = EngineEnvironment(home);
  std::vector<char*> rawEnvironment = os::ExecArguments(environment);

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    ExecEngine(parent, theirs, logFd, rawArgv.data(), rawEnvironment.data());
  }
  // While we held a copy of the engine's end, our reader would not see the pipe close when the
  // engine dies.
  close(theirs);
  log_.CloseEngineEnd();
  if (child < 0 || ours < 0) {
    if (ours >= 0) {
      close(ours);
    }
    log_.Stop();
    return false;
  }
  pid_ = child;
  socket_ = ours;
  return true;
}

void EngineProcess::Stop() {
  if (socket_ >= 0) {
    shutdown(socket_, SHUT_RDWR);
    close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  // Zero means still running. It is polled every 10 ms for up to 3 seconds; after that SIGKILL
  // ends the engine and the blocking waitpid reaps it.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  pid_ = -1;
  // Stopped after the engine has gone, so what it writes while exiting can still reach the log.
  log_.Stop();
}

}  // namespace browser::engine
