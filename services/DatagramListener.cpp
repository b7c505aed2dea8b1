#include "DatagramListener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "BoundSocket.h"

namespace services {
namespace {

// The kernel's count of datagrams the socket dropped, carried by `message`
// when SO_RXQ_OVFL is on and it has dropped any.
std::optional<std::uint32_t> DroppedSoFar(const msghdr& message) {
  for (const cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(header))) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_RXQ_OVFL) {
      std::uint32_t count = 0;
      std::memcpy(&count, CMSG_DATA(header), sizeof(count));
      return count;
    }
  }
  return std::nullopt;
}

}  // namespace

DatagramListener::~DatagramListener() {
  if (thread_.joinable()) {
    eventfd_write(wake_, 1);
    thread_.join();
  }
  Close();
}

bool DatagramListener::Start(const std::string& address, int port, Handlers handlers, int receiveBufferBytes,
                             std::string& error) {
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
  constexpr int kOn = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
  ::setsockopt(socket_, SOL_SOCKET, SO_RXQ_OVFL, &kOn, sizeof(kOn));
  handlers_ = std::move(handlers);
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
  // Left uninitialised: only the bytes the kernel writes are ever touched.
  const auto buffers = std::make_unique_for_overwrite<char[]>(kBatch * kMaxDatagramBytes);
  std::vector<char> controls(kBatch * CMSG_SPACE(sizeof(std::uint32_t)));
  std::vector<iovec> slices(kBatch);
  std::vector<mmsghdr> messages(kBatch);
  std::vector<std::string_view> datagrams;
  datagrams.reserve(kBatch);
  for (unsigned i = 0; i < kBatch; ++i) {
    slices[i] = {buffers.get() + i * kMaxDatagramBytes, kMaxDatagramBytes};
  }
  std::uint32_t dropped = 0;
  pollfd entries[] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0 || entries[1].revents != 0) {
      return;
    }
    for (unsigned i = 0; i < kBatch; ++i) {
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &slices[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_control = controls.data() + i * CMSG_SPACE(sizeof(std::uint32_t));
      messages[i].msg_hdr.msg_controllen = CMSG_SPACE(sizeof(std::uint32_t));
    }
    const int received = ::recvmmsg(socket_, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
    datagrams.clear();
    for (int i = 0; i < received; ++i) {
      if (const std::optional<std::uint32_t> count = DroppedSoFar(messages[i].msg_hdr); count && *count != dropped) {
        handlers_.overflow(*count - dropped);
        dropped = *count;
      }
      datagrams.emplace_back(static_cast<const char*>(slices[i].iov_base), messages[i].msg_len);
    }
    if (!datagrams.empty()) {
      handlers_.datagrams(datagrams);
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
