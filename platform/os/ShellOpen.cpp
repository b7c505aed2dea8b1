#include "ShellOpen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace os {

namespace {

constexpr std::size_t kMaxAddressLength = 8192;
constexpr const char* kOpener = "xdg-open";

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool IsControl(char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }

bool IsWebAddress(const std::string& address) {
  return address.size() <= kMaxAddressLength &&
         (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://")) &&
         std::none_of(address.begin(), address.end(), IsControl);
}

// The child starts with stdio on /dev/null, no blocked signals and default
// signal actions, whatever the calling thread had.
pid_t Spawn(const std::string& address) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = kOpener;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

}  // namespace

bool ShellOpen(const std::string& address) {
  if (!IsWebAddress(address)) {
    return false;
  }
  const pid_t pid = Spawn(address);
  if (pid <= 0) {
    return false;
  }
  try {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the browser still opens; the child stays a zombie until we exit.
  }
  return true;
}

}  // namespace os
