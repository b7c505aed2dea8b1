#include "InheritedSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace services {

namespace {

constexpr int kFirstHandedDescriptor = 3;
// More than any start hands over; a larger count is not ours to trust.
constexpr long kMaxHanded = 64;

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<int>& Handed() {
  static std::vector<int> sockets;
  return sockets;
}

long NumberVariable(const char* name) {
  const char* value = std::getenv(name);
  char* end = nullptr;
  const long number = value != nullptr ? std::strtol(value, &end, 10) : -1;
  return value != nullptr && *value != '\0' && *end == '\0' ? number : -1;
}

int SocketType(int fd) {
  int type = 0;
  socklen_t length = sizeof(type);
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : -1;
}

bool IsBoundTo(int fd, const std::string& address, int port) {
  sockaddr_storage bound{};
  socklen_t length = sizeof(bound);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return false;
  }
  if (bound.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(bound);
    in_addr wanted{};
    return ::inet_pton(AF_INET, address.c_str(), &wanted) == 1 && wanted.s_addr == v4.sin_addr.s_addr &&
           ntohs(v4.sin_port) == port;
  }
  if (bound.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(bound);
    in6_addr wanted{};
    return ::inet_pton(AF_INET6, address.c_str(), &wanted) == 1 &&
           std::memcmp(&wanted, &v6.sin6_addr, sizeof(wanted)) == 0 && ntohs(v6.sin6_port) == port;
  }
  return false;
}

}  // namespace

void InheritedSockets::Adopt() {
  const long count = NumberVariable("LISTEN_FDS");
  const bool isOurs = NumberVariable("LISTEN_PID") == static_cast<long>(::getpid());
  for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) {
    ::unsetenv(name);
  }
  if (!isOurs || count <= 0 || count > kMaxHanded) {
    return;
  }
  std::lock_guard lock(Lock());
  for (int fd = kFirstHandedDescriptor; fd < kFirstHandedDescriptor + count; ++fd) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) {
      Handed().push_back(fd);
    }
  }
}

int InheritedSockets::Take(const std::string& address, int port, int type) {
  std::lock_guard lock(Lock());
  std::vector<int>& handed = Handed();
  const auto found = std::find_if(handed.begin(), handed.end(), [&](int fd) {
    return SocketType(fd) == type && IsBoundTo(fd, address, port);
  });
  if (found == handed.end()) {
    return -1;
  }
  const int fd = *found;
  handed.erase(found);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace services
