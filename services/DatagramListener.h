#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace services {

// A UDP socket that hands the datagrams it receives to a handler on a
// thread of its own, a batch per system call, until the object goes away
// (the destructor wakes the thread and joins it). Datagrams the kernel had
// to drop because the socket's buffer was full are reported too.
//
//   DatagramListener listener;
//   if (!listener.Start("127.0.0.1", 39600, {[](std::span<const std::string_view> datagrams) { ... },
//                                             [](std::uint32_t lost) { ... }}, 4 << 20, error)) ...
class DatagramListener {
 public:
  // Called on the listener's thread; they must not throw. `datagrams` gets
  // up to kBatch datagrams' bytes (each at most kMaxDatagramBytes) in the
  // order received, which live until it returns; `overflow` how many the
  // kernel dropped since it last said.
  struct Handlers {
    std::function<void(std::span<const std::string_view> datagrams)> datagrams;
    std::function<void(std::uint32_t count)> overflow;
  };
  static constexpr std::size_t kMaxDatagramBytes = 65536;
  static constexpr unsigned kBatch = 128;

  DatagramListener() = default;
  ~DatagramListener();
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  // Binds `address` (a numeric address or host name) at `port` (0 takes a
  // free one), asks for a receive buffer of `receiveBufferBytes` (the kernel
  // caps it at net.core.rmem_max) and starts the thread. Call once. False
  // with a one-line `error` (and nothing running) when the socket or thread
  // cannot be had.
  bool Start(const std::string& address, int port, Handlers handlers, int receiveBufferBytes, std::string& error);
  // The bound port; 0 before a successful Start.
  int Port() const { return port_; }

 private:
  void Receive();
  void Close();

  int socket_ = -1;
  int wake_ = -1;  // an eventfd the destructor writes to end the thread
  int port_ = 0;
  Handlers handlers_;
  std::thread thread_;
};

}  // namespace services
