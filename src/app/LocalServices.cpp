#include "LocalServices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "ExecArguments.h"
#include "ModulePath.h"

extern char** environ;

namespace app {

namespace {

constexpr const char* kProgramName = "emberwatch-services";
constexpr const char* kLogName = "services.log";
constexpr int kFirstHandedDescriptor = 3;
constexpr int kStopGraceMs = 1000;
constexpr int kExecFailed = 127;
constexpr std::string_view kPidVariable = "LISTEN_PID=";
// Room for any pid's digits.
constexpr std::size_t kPidDigits = 20;

// One port the services serve on.
struct Port {
  int number;
  int type;  // SOCK_STREAM, SOCK_DGRAM
  const char* flag;
};

std::vector<Port> PortsOf(const config::EmbeddedServices& services) {
  return {{services.apiPort, SOCK_STREAM, "--api-port"},
          {services.downloadPort, SOCK_STREAM, "--download-port"},
          {services.homePort, SOCK_STREAM, "--home-port"},
          {services.eventPagePort, SOCK_STREAM, "--event-page-port"},
          {services.altarPagePort, SOCK_STREAM, "--altar-page-port"},
          {services.trackingHttpsPort, SOCK_STREAM, "--tracking-https-port"},
          {services.trackingDatagramPort, SOCK_DGRAM, "--tracking-udp-port"}};
}

// The socket address of a numeric address and port; false for anything else.
bool ToSocketAddress(const std::string& address, int port, sockaddr_storage& where, socklen_t& length) {
  auto& v4 = reinterpret_cast<sockaddr_in&>(where);
  if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(v4);
    return true;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(where);
  if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(v6);
    return true;
  }
  return false;
}

// Whether something accepts connections at `address`:`port` (a connect on
// loopback is answered at once).
bool IsServed(const std::string& address, int port) {
  sockaddr_storage where{};
  socklen_t length = 0;
  if (!ToSocketAddress(address, port, where, length)) {
    return false;
  }
  const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool isServed = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return isServed;
}

// Sockets bound to every port, closed when the object goes away.
class BoundPorts {
 public:
  BoundPorts() = default;
  ~BoundPorts() {
    for (const int fd : sockets_) {
      ::close(fd);
    }
  }
  BoundPorts(const BoundPorts&) = delete;
  BoundPorts& operator=(const BoundPorts&) = delete;

  // Binds (and for streams listens on) `port` at the numeric loopback
  // `address`; the errno of the failure, 0 when it worked.
  int Bind(const std::string& address, const Port& port) {
    sockaddr_storage where{};
    socklen_t length = 0;
    if (!ToSocketAddress(address, port.number, where, length)) {
      return EINVAL;
    }
    const int fd = ::socket(where.ss_family, port.type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return errno;
    }
    sockets_.push_back(fd);
    constexpr int kOn = 1;
    if (port.type == SOCK_STREAM) {
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &kOn, sizeof(kOn));
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0 ||
        (port.type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0)) {
      return errno;
    }
    return 0;
  }

  const std::vector<int>& Sockets() const { return sockets_; }

 private:
  std::vector<int> sockets_;
};

// The program's environment without another start's socket variables, with
// this start's; the pid's digits are written in by the child.
std::vector<std::string> ServicesEnvironment(std::size_t socketCount) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("LISTEN_")) {
      environment.emplace_back(text);
    }
  }
  environment.push_back("LISTEN_FDS=" + std::to_string(socketCount));
  environment.push_back(std::string(kPidVariable) + std::string(kPidDigits, '\0'));
  return environment;
}

// Async-signal-safe, for the child between fork and exec.
void WriteDecimal(long number, char* out) {
  char digits[kPidDigits];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < kPidDigits - 1);
  while (count > 0) {
    *out++ = digits[--count];
  }
  *out = '\0';
}

// What the child arranges as its descriptors: copies (closed on exec) of
// the sockets, /dev/null and the log, numbered above the descriptors the
// child gives the sockets, so that no dup2 there overwrites another. Closed
// in the parent when the object goes away.
class ChildDescriptors {
 public:
  ChildDescriptors(const std::vector<int>& sockets, const std::filesystem::path& log)
      : lowest_(kFirstHandedDescriptor + static_cast<int>(sockets.size())) {
    for (const int fd : sockets) {
      sockets_.push_back(Above(fd));
    }
    input_ = Above(::open("/dev/null", O_RDONLY | O_CLOEXEC), kTakeOwnership);
    output_ = Above(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), kTakeOwnership);
    if (output_ < 0) {
      output_ = Above(input_);
    }
  }
  ~ChildDescriptors() {
    for (const int fd : sockets_) {
      ::close(fd);
    }
    ::close(input_);
    ::close(output_);
  }
  ChildDescriptors(const ChildDescriptors&) = delete;
  ChildDescriptors& operator=(const ChildDescriptors&) = delete;

  // In the child, between fork and exec (async-signal-safe only): standard
  // input from /dev/null, output and error to the log, the sockets from 3
  // on, nothing else.
  void Arrange() const {
    ::dup2(input_, STDIN_FILENO);
    ::dup2(output_, STDOUT_FILENO);
    ::dup2(output_, STDERR_FILENO);
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
      ::dup2(sockets_[i], kFirstHandedDescriptor + static_cast<int>(i));
    }
    ::close_range(static_cast<unsigned>(lowest_), ~0U, 0);
  }

 private:
  static constexpr bool kTakeOwnership = true;

  int Above(int fd, bool isOwned = false) const {
    const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, lowest_) : -1;
    if (isOwned && fd >= 0) {
      ::close(fd);
    }
    return copy;
  }

  const int lowest_;
  std::vector<int> sockets_;
  int input_ = -1;
  int output_ = -1;
};

// Runs `program` with `arguments`, the sockets as descriptors 3 onwards
// (LISTEN_FDS, LISTEN_PID), standard output and error written to `log`.
// The child ends with this thread (parent-death signal). -1 when it cannot
// be forked.
pid_t Spawn(const std::filesystem::path& program, std::vector<std::string> arguments, const std::vector<int>& sockets,
            const std::filesystem::path& log) {
  const ChildDescriptors descriptors(sockets, log);
  arguments.insert(arguments.begin(), program.string());
  const std::vector<char*> argv = os::ExecArguments(arguments);
  std::vector<std::string> environment = ServicesEnvironment(sockets.size());
  const std::vector<char*> envp = os::ExecArguments(environment);
  char* const pidDigits = environment.back().data() + kPidVariable.size();
  const pid_t parent = ::getpid();

  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
      ::_exit(kExecFailed);
    }
    descriptors.Arrange();
    WriteDecimal(::getpid(), pidDigits);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kExecFailed);
  }
  return child;
}

std::vector<std::string> ArgumentsFor(const config::EmbeddedServices& services, const std::filesystem::path& folder) {
  std::vector<std::string> arguments = {"--data-dir", folder.string(), "--bind", services.address};
  for (const Port& port : PortsOf(services)) {
    arguments.insert(arguments.end(), {port.flag, std::to_string(port.number)});
  }
  return arguments;
}

// How a reaped process ended, for a person.
std::string EndOf(int status) {
  if (WIFEXITED(status)) {
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return WIFSIGNALED(status) ? std::string("signal ") + ::strsignal(WTERMSIG(status)) : std::string("an unknown end");
}

}  // namespace

std::filesystem::path LocalServices::Program() {
  const std::filesystem::path folder = os::ExecutableFolder();
  for (const std::filesystem::path& candidate :
       {folder / kProgramName, (folder / EMBERWATCH_SERVICES_IN_BUILD_TREE).lexically_normal()}) {
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

std::unique_ptr<LocalServices> LocalServices::StartIfNeeded(const LogSink& log) {
  const std::optional<config::EmbeddedServices> services = config::EmbeddedServicesInUse();
  if (!services) {
    return nullptr;
  }
  const std::filesystem::path program = Program();
  if (program.empty()) {
    log(std::string("the local services cannot start: no ") + kProgramName + " beside " +
        os::ExecutableFolder().string());
    return nullptr;
  }
  return Start(*services, program, config::EmbeddedServicesFolder(), log);
}

std::unique_ptr<LocalServices> LocalServices::Start(const config::EmbeddedServices& where,
                                                    const std::filesystem::path& program,
                                                    const std::filesystem::path& folder, const LogSink& log) {
  BoundPorts ports;
  for (const Port& port : PortsOf(where)) {
    if (const int error = ports.Bind(where.address, port); error != 0) {
      // Their first port served: they run already. Anything else keeps them
      // from starting (a port another program holds, or one still held by
      // a closed connection for a minute).
      if (error != EADDRINUSE || port.number != where.apiPort || !IsServed(where.address, port.number)) {
        log("the local services cannot start: port " + std::to_string(port.number) + " of " + where.address + ": " +
            std::strerror(error));
      }
      return nullptr;
    }
  }
  std::error_code ignored;  // the services say so in their log
  std::filesystem::create_directories(folder, ignored);
  const pid_t pid = Spawn(program, ArgumentsFor(where, folder), ports.Sockets(), folder / kLogName);
  if (pid < 0) {
    log(std::string("the local services cannot start: ") + std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<LocalServices>(new LocalServices(pid, folder / kLogName));
}

LocalServices::LocalServices(pid_t pid, std::filesystem::path log)
    : pid_(pid), endNotice_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))), log_(std::move(log)) {}

void LocalServices::WatchForEnd(os::MessageLoop& loop, LogSink log) {
  if (endNotice_ >= 0) {
    loop.WatchReadable(endNotice_, [this, &loop, log = std::move(log)] { NoteEnd(loop, log); });
  }
}

void LocalServices::NoteEnd(os::MessageLoop& loop, const LogSink& log) {
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) {
    return;
  }
  isReaped_ = true;
  loop.StopWatching(endNotice_);
  log("the local services ended (" + EndOf(status) + "); their log: " + log_.string());
}

LocalServices::~LocalServices() {
  if (!isReaped_) {
    ::kill(pid_, SIGTERM);
    if (endNotice_ >= 0) {
      pollfd entry{endNotice_, POLLIN, 0};
      ::poll(&entry, 1, kStopGraceMs);
    }
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (endNotice_ >= 0) {
    ::close(endNotice_);
  }
}

}  // namespace app
