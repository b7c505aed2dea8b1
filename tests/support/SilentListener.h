#pragma once

#include <string>

namespace testing_support {

// A TCP socket on 127.0.0.1 that listens but never accepts: the kernel
// completes the connection, the request is never answered. Throws
// std::runtime_error when the socket cannot be set up.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  // "127.0.0.1:<port>"
  std::string Host() const;
  // "http://127.0.0.1:<port>/"
  std::string Url() const;
  // Whether a client has connected (and waits for an answer).
  bool HasPendingConnection() const;

 private:
  int socket_;
  int port_ = 0;
};

}  // namespace testing_support
