#include "BoundSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "InheritedSockets.h"

namespace services {
namespace {

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A socket bound to the first of `list`'s addresses that takes one, or -1
// with errno set.
int BindFirst(const addrinfo* list) {
  constexpr int kOn = 1;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
    if (fd < 0) {
      continue;
    }
    if (entry->ai_socktype == SOCK_STREAM) {
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &kOn, sizeof(kOn));
    }
    if (::bind(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
      return fd;
    }
    const int bindError = errno;
    ::close(fd);
    errno = bindError;
  }
  return -1;
}

}  // namespace

int OpenBoundSocket(const std::string& address, int port, int type, std::string& error) {
  if (const int handed = InheritedSockets::Take(address, port, type); handed >= 0) {
    return handed;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = type;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) {
    error = ::gai_strerror(resolved);
    return -1;
  }
  const std::unique_ptr<addrinfo, AddressListDeleter> list(found);
  const int fd = BindFirst(list.get());
  if (fd < 0) {
    error = std::strerror(errno);
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  int port = 0;
  NumericAddress(address, port);
  return port;
}

std::string NumericAddress(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
    port = ntohs(v6.sin6_port);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    port = ntohs(v4.sin_port);
  }
  return text;
}

}  // namespace services
