#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace testing_support {

// A UDP socket bound to 127.0.0.1 at a free port that receives datagrams;
// for code that sends zlib-compressed ones the payload can be inflated.
// One thread receives at a time. Throws std::runtime_error when the socket
// cannot be set up.
//
//   UdpReceiver receiver;
//   ...send to 127.0.0.1:receiver.Port()...
//   std::optional<std::string> text = receiver.ReceiveInflated();
class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  int Port() const { return port_; }

  // The next datagram's bytes; empty when none arrives within `deadline`.
  std::optional<std::string> Receive(std::chrono::milliseconds deadline = std::chrono::seconds{10});
  // The next datagram inflated as a zlib stream; empty when none arrives
  // within `deadline` or it is not one complete zlib stream.
  std::optional<std::string> ReceiveInflated(
      std::chrono::milliseconds deadline = std::chrono::seconds{10});
  // Whether a datagram is waiting now.
  bool HasPending() const;

  // The inflated form of a zlib stream (at most 16 MiB); empty when `bytes`
  // is not one complete stream.
  static std::optional<std::string> Inflate(const std::string& bytes);

 private:
  int socket_;
  int port_ = 0;
};

}  // namespace testing_support
