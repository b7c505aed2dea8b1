#include "DatagramSocket.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace telemetry {
namespace {

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A socket connected to the first of `list`'s addresses that takes one, or -1.
int ConnectFirst(const addrinfo* list) {
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) {
      continue;
    }
    if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace

DatagramSocket::DatagramSocket(const std::string& host, int port) {
  if (host.empty()) {
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return;
  }
  const std::unique_ptr<addrinfo, AddressListDeleter> list(found);
  fd_ = ConnectFirst(list.get());
}

DatagramSocket::~DatagramSocket() {
  if (IsOpen()) {
    ::close(fd_);
  }
}

std::string DatagramSocket::PeerAddress() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  char text[NI_MAXHOST] = {};
  if (!IsOpen() || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, text, sizeof(text), nullptr, 0,
                    NI_NUMERICHOST) != 0) {
    return {};
  }
  return text;
}

bool DatagramSocket::Send(std::string_view bytes) const {
  return IsOpen() && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(bytes.size());
}

}  // namespace telemetry
