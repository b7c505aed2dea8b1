/*
 * Holds many unfinished HTTP requests open against a local server. The constructor opens the
 * sockets, waits for them to connect, sends a first byte on each and then starts a thread that
 * adds one byte per pace. fds_ is complete before that thread starts and does not change
 * afterwards, so the thread and Open read it without a lock of their own; mutex_ is there for
 * isStopping_. The destructor stops and joins the thread before it closes the sockets.
 */
#include "SlowClients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace services {
namespace {

// A host that stopped accepting leaves connections pending; they go on unconnected after this.
constexpr auto kConnectWithin = std::chrono::seconds{2};

// Connects without waiting: a host that no longer accepts leaves it pending.
int Connect(const std::string& source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The port stays 0, so bind fixes only the source address and the system picks the port.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  // EINPROGRESS is the usual answer of a non-blocking connect that is still under way, so it
  // counts as success here.
  if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
                  (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 && errno != EINPROGRESS))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool IsClosedByPeer(int fd) {
  char byte = 0;
  // MSG_PEEK leaves the byte in the buffer, so asking again gives the same answer. 0 means the
  // peer closed in order; EAGAIN means open but silent, and a socket not yet connected does not
  // count as closed either.
  const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
}

}  // namespace

SlowClients::SlowClients(int port, int count, Sources sources, std::chrono::milliseconds pace) : pace_(pace) {
  for (int i = 0; i < count; ++i) {
    const std::string source = sources == Sources::kOneAddress
                                   ? "127.0.0.2"
                                   : "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
    if (const int fd = Connect(source, port); fd >= 0) {
      fds_.push_back(fd);
    }
  }
  AwaitConnected();
  for (const int fd : fds_) {
    ::send(fd, "G", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  trickle_ = std::thread(&SlowClients::Trickle, this);
}

SlowClients::~SlowClients() {
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  stopped_.notify_all();
  // The thread still sends on these descriptors; closed before the join, their numbers could be
  // reused and the bytes would land elsewhere.
  trickle_.join();
  for (const int fd : fds_) {
    ::close(fd);
  }
}

void SlowClients::AwaitConnected() const {
  std::vector<pollfd> entries;
  for (const int fd : fds_) {
    entries.push_back({fd, POLLOUT, 0});
  }
  const auto deadline = std::chrono::steady_clock::now() + kConnectWithin;
  while (!entries.empty() && std::chrono::steady_clock::now() < deadline) {
    ::poll(entries.data(), entries.size(), 10);
    // Errors and hang-ups set revents too, so a refused connection leaves the list at once instead
    // of using up the whole wait.
    std::erase_if(entries, [](const pollfd& entry) { return entry.revents != 0; });
  }
}

int SlowClients::Open() const {
  int open = 0;
  for (const int fd : fds_) {
    open += IsClosedByPeer(fd) ? 0 : 1;
  }
  return open;
}

void SlowClients::Trickle() {
  std::unique_lock lock(mutex_);
  // wait_for returns false when the pace has passed without a stop, which is the cue to send; a
  // notify from the destructor ends the wait early.
  while (!stopped_.wait_for(lock, pace_, [this] { return isStopping_; })) {
    for (const int fd : fds_) {
      ::send(fd, "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
}

}  // namespace services
