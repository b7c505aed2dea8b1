#pragma once

#include <httplib.h>

#include <chrono>

#include "HttpConnection.h"

namespace services {

// httplib's view of one request on an HttpConnection, for the worker that
// serves it: reads take the connection's unread bytes first, then wait for
// more until the connection's deadline; each write may wait up to
// `writeTimeout` for the client to take bytes. Either gives up at once when
// `stopFd` (an eventfd that stays readable once written) fires.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(HttpConnection& connection, int stopFd, std::chrono::milliseconds writeTimeout);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, size_t size) override;
  ssize_t write(const char* data, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.Fd(); }

 private:
  // Waits until the socket can go on as `progress` asks, the deadline
  // passes (false) or the host stops (false).
  bool Await(HttpConnection::Progress progress, HttpConnection::Clock::time_point deadline) const;

  HttpConnection& connection_;
  int stopFd_;
  std::chrono::milliseconds writeTimeout_;
};

}  // namespace services
