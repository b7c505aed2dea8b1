#include "ServicesProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "WaitFor.h"

extern char** environ;

namespace testing_support {

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int FreeLoopbackPort(int type) {
  const int probe = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

ServicesProcess::ServicesProcess(const std::string& binary, const std::filesystem::path& dataDir)
    : dataDir_(dataDir),
      apiPort_(FreeLoopbackPort(SOCK_STREAM)),
      downloadPort_(FreeLoopbackPort(SOCK_STREAM)),
      homePort_(FreeLoopbackPort(SOCK_STREAM)),
      eventPagePort_(FreeLoopbackPort(SOCK_STREAM)),
      altarPagePort_(FreeLoopbackPort(SOCK_STREAM)),
      trackingHttpsPort_(FreeLoopbackPort(SOCK_STREAM)),
      datagramPort_(FreeLoopbackPort(SOCK_DGRAM)) {
  std::vector<std::string> arguments = {binary, "--data-dir", dataDir.string()};
  for (const auto& [flag, port] : {std::pair{"--api-port", apiPort_}, {"--download-port", downloadPort_},
                                   {"--home-port", homePort_}, {"--event-page-port", eventPagePort_},
                                   {"--altar-page-port", altarPagePort_}, {"--tracking-https-port", trackingHttpsPort_},
                                   {"--tracking-udp-port", datagramPort_}}) {
    arguments.insert(arguments.end(), {flag, std::to_string(port)});
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ServicesProcess::~ServicesProcess() { Stop(); }

bool ServicesProcess::IsServing() const {
  return pid_ > 0 && WaitFor([&] { return ReadAll(Log()).find("serving on") != std::string::npos; });
}

int ServicesProcess::Stop() {
  if (pid_ <= 0) {
    return -1;
  }
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
