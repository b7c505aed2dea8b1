#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "AddressQuota.h"

namespace services {

// One accepted HTTP connection, plain or TLS, on a non-blocking socket, and
// the bytes received from it that no request has used yet. One thread at a
// time uses it: the host's acceptor while a request head arrives, then one
// worker while the request is served. Closes the socket (and frees the TLS
// session) when destroyed, which gives its address's place back.
class HttpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // How one non-blocking transfer went.
  enum class Progress {
    kMoved,      // some bytes went
    kWantsRead,  // nothing until the socket is readable
    kWantsWrite, // nothing until the socket is writable (TLS may need either)
    kEnded,      // the peer closed the connection, or it failed
  };

  struct Peer {
    std::string address;  // numeric
    int port = 0;
  };

  // Takes `fd` (non-blocking) and `tls` (null for plain HTTP, else a session
  // on `fd` in accept state).
  HttpConnection(int fd, SSL* tls, Peer remote, Peer local, AddressQuota::Ticket ticket);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  int Fd() const { return fd_; }
  const Peer& Remote() const { return remote_; }
  const Peer& Local() const { return local_; }

  // Moves up to `size` bytes without waiting; `moved` says how many.
  Progress Receive(char* data, std::size_t size, std::size_t& moved);
  Progress Send(const char* data, std::size_t size, std::size_t& moved);
  // Receives what has arrived into the unread bytes until they hold more
  // than `limit` bytes; the last transfer's progress.
  Progress ReceiveAvailable(std::size_t limit);

  // Received bytes no request has used yet.
  std::string_view Unread() const { return std::string_view(input_).substr(used_); }
  void Use(std::size_t count);

  // When the request now awaited must have arrived whole.
  Clock::time_point Deadline() const { return deadline_; }
  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  // How many requests this connection has carried.
  int Requests() const { return requests_; }
  void CountRequest() { ++requests_; }

 private:
  Progress TlsProgress(int result);

  int fd_;
  SSL* tls_;
  Peer remote_;
  Peer local_;
  AddressQuota::Ticket ticket_;
  std::string input_;
  std::size_t used_ = 0;
  Clock::time_point deadline_;
  int requests_ = 0;
};

}  // namespace services
