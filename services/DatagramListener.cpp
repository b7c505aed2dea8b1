#include "DatagramListener.h"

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

#include "BoundSocket.h"

namespace services {
namespace {

// Room for a burst to wait in the kernel while events are stored; the
// kernel caps it at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 4 << 20;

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
  std::string reason;
  socket_ = OpenBoundSocket(address, port, SOCK_DGRAM, reason);
  if (socket_ < 0) {
    error = where + reason;
    return false;
  }
  wake_ = ::eventfd(0, EFD_CLOEXEC);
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
