#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace services {

// A UDP socket that hands every datagram it receives to a handler on a
// thread of its own, until the object goes away (the destructor wakes the
// thread and joins it).
//
//   DatagramListener listener;
//   if (!listener.Start("127.0.0.1", 39600, [](std::string_view bytes) { ... }, error)) ...
class DatagramListener {
 public:
  // Handed each datagram's bytes (at most kMaxDatagramBytes) on the
  // listener's thread; the bytes live until it returns. It must not throw.
  using Handler = std::function<void(std::string_view bytes)>;
  static constexpr std::size_t kMaxDatagramBytes = 65536;

  DatagramListener() = default;
  ~DatagramListener();
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  // Binds `address` (a numeric address or host name) at `port` (0 takes a
  // free one) and starts the thread. Call once. False with a one-line
  // `error` (and nothing running) when the socket or thread cannot be had.
  bool Start(const std::string& address, int port, Handler handler, std::string& error);
  // The bound port; 0 before a successful Start.
  int Port() const { return port_; }

 private:
  void Receive();
  void Close();

  int socket_ = -1;
  int wake_ = -1;  // an eventfd the destructor writes to end the thread
  int port_ = 0;
  Handler handler_;
  std::thread thread_;
};

}  // namespace services
