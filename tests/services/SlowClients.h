#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace services {

// Connections to 127.0.0.1:port that send one byte of a request line every
// `pace`, never finishing it, until destroyed. They come
// all from one loopback address (127.0.0.2) or each from its own
// (127.0.1.1, 127.0.1.2, ...). Connections the host refuses are not counted.
class SlowClients {
 public:
  enum class Sources { kOneAddress, kOwnAddresses };

  SlowClients(int port, int count, Sources sources, std::chrono::milliseconds pace);
  ~SlowClients();
  SlowClients(const SlowClients&) = delete;
  SlowClients& operator=(const SlowClients&) = delete;

  // How many the host has not closed yet.
  int Open() const;

 private:
  void AwaitConnected() const;
  void Trickle();

  std::vector<int> fds_;
  std::chrono::milliseconds pace_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool isStopping_ = false;
  std::thread trickle_;
};

}  // namespace services
