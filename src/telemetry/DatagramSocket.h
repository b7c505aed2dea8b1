#pragma once

#include <string>
#include <string_view>

namespace telemetry {

// A UDP socket connected to one IPv4 peer; closed when destroyed. Used by
// one thread at a time.
//
//   DatagramSocket socket("192.0.2.7", 39600);
//   if (socket.IsOpen()) socket.Send(payload);
class DatagramSocket {
 public:
  // Resolves `host` (a host name or numeric IPv4 address) and connects to the
  // first address that takes a socket; connecting a UDP socket sends
  // nothing. Not open on any failure.
  DatagramSocket(const std::string& host, int port);
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The connected peer's numeric address; "" when there is none.
  std::string PeerAddress() const;
  // Sends `bytes` as one datagram; whether the kernel took all of them.
  bool Send(std::string_view bytes) const;

 private:
  int fd_ = -1;
};

}  // namespace telemetry
