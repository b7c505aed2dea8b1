#include "ConnectionStream.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace services {

using Clock = HttpConnection::Clock;
using Progress = HttpConnection::Progress;

ConnectionStream::ConnectionStream(HttpConnection& connection, int stopFd, std::chrono::milliseconds writeTimeout)
    : connection_(connection), stopFd_(stopFd), writeTimeout_(writeTimeout) {}

bool ConnectionStream::is_readable() const {
  return !connection_.Unread().empty() || Await(Progress::kWantsRead, connection_.Deadline());
}

bool ConnectionStream::is_writable() const { return Await(Progress::kWantsWrite, Clock::now() + writeTimeout_); }

ssize_t ConnectionStream::read(char* data, size_t size) {
  if (const std::string_view unread = connection_.Unread(); !unread.empty()) {
    const std::size_t count = std::min(size, unread.size());
    std::memcpy(data, unread.data(), count);
    connection_.Use(count);
    return static_cast<ssize_t>(count);
  }
  while (true) {
    std::size_t moved = 0;
    const Progress progress = connection_.Receive(data, size, moved);
    if (progress == Progress::kMoved) {
      return static_cast<ssize_t>(moved);
    }
    if (progress == Progress::kEnded || !Await(progress, connection_.Deadline())) {
      return -1;
    }
  }
}

ssize_t ConnectionStream::write(const char* data, size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    std::size_t moved = 0;
    const Progress progress = connection_.Send(data + sent, size - sent, moved);
    sent += moved;
    if (progress == Progress::kEnded ||
        (progress != Progress::kMoved && !Await(progress, Clock::now() + writeTimeout_))) {
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.Remote().address;
  port = connection_.Remote().port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.Local().address;
  port = connection_.Local().port;
}

bool ConnectionStream::Await(Progress progress, Clock::time_point deadline) const {
  const short events = progress == Progress::kWantsWrite ? POLLOUT : POLLIN;
  pollfd entries[] = {{connection_.Fd(), events, 0}, {stopFd_, POLLIN, 0}};
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    const int ready = ::poll(entries, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    return ready > 0 && entries[1].revents == 0;
  }
}

}  // namespace services
