#include "DatagramListener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace services {
namespace {

// Room for a burst to wait in the kernel while events are stored; the
// kernel caps it at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 4 << 20;

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A UDP socket bound to the first of `list`'s addresses that takes one, or
// -1 with errno set.
int BindFirst(const addrinfo* list) {
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) {
      continue;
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

int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                             : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

DatagramListener::~DatagramListener() {
  if (thread_.joinable()) {
    eventfd_write(wake_, 1);
    thread_.join();
  }
  Close();
}

bool DatagramListener::Start(const std::string& address, int port, Handler handler, std::string& error) {
  const std::string where = "cannot receive datagrams on " + address + ":" + std::to_string(port) + ": ";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) {
    error = where + ::gai_strerror(resolved);
    return false;
  }
  const std::unique_ptr<addrinfo, AddressListDeleter> list(found);
  socket_ = BindFirst(list.get());
  wake_ = socket_ >= 0 ? ::eventfd(0, EFD_CLOEXEC) : -1;
  if (wake_ < 0) {
    error = where + std::strerror(errno);
    Close();
    return false;
  }
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof(kReceiveBufferBytes));
  handler_ = std::move(handler);
  try {
    thread_ = std::thread(&DatagramListener::Receive, this);
  } catch (const std::system_error& failure) {
    error = where + failure.what();
    Close();
    return false;
  }
  port_ = BoundPort(socket_);
  return true;
}

void DatagramListener::Receive() {
  std::vector<char> buffer(kMaxDatagramBytes);
  pollfd entries[] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0 || entries[1].revents != 0) {
      return;
    }
    const ssize_t received = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (received >= 0) {
      handler_(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
    }
  }
}

void DatagramListener::Close() {
  for (int* fd : {&socket_, &wake_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

}  // namespace services
