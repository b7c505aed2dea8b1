#include "UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

namespace testing_support {
namespace {

constexpr std::size_t kMaxDatagramBytes = 65536;
constexpr std::size_t kMaxInflatedBytes = 16u << 20;
// Room for bursts from benchmarks; the kernel caps it at its own limit.
constexpr int kReceiveBufferBytes = 8 << 20;

bool WaitReadable(int socket, int timeoutMs) {
  pollfd entry{socket, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN) != 0;
}

}  // namespace

UdpReceiver::UdpReceiver() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket_ >= 0) {
      ::close(socket_);
    }
    throw std::runtime_error("cannot set up a UDP receiver");
  }
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof(kReceiveBufferBytes));
  port_ = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver() { ::close(socket_); }

std::optional<std::string> UdpReceiver::Receive(std::chrono::milliseconds deadline) {
  if (!WaitReadable(socket_, static_cast<int>(deadline.count()))) {
    return std::nullopt;
  }
  std::string bytes(kMaxDatagramBytes, '\0');
  const ssize_t received = ::recv(socket_, bytes.data(), bytes.size(), 0);
  if (received < 0) {
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(received));
  return bytes;
}

std::optional<std::string> UdpReceiver::ReceiveInflated(std::chrono::milliseconds deadline) {
  const std::optional<std::string> bytes = Receive(deadline);
  return bytes ? Inflate(*bytes) : std::nullopt;
}

bool UdpReceiver::HasPending() const { return WaitReadable(socket_, 0); }

std::optional<std::string> UdpReceiver::Inflate(const std::string& bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return std::nullopt;
  }
  std::string text;
  char chunk[16384];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  int result = Z_OK;
  while (result == Z_OK && text.size() <= kMaxInflatedBytes) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(chunk, sizeof(chunk) - stream.avail_out);
  }
  const bool isComplete = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return isComplete ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

}  // namespace testing_support
