#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HttpRequests.h"

namespace net {

// A fixed set of worker threads running queued GETs and handing each response
// to its callback on the worker. Destroying the pool refuses new work, drops
// what is queued, cancels the transfers in flight, skips their callbacks and
// joins the workers.
class AsyncGetPool {
 public:
  // Throws std::system_error when a worker thread cannot be started.
  AsyncGetPool(std::size_t workerCount, std::size_t maxPending);
  ~AsyncGetPool();
  AsyncGetPool(const AsyncGetPool&) = delete;
  AsyncGetPool& operator=(const AsyncGetPool&) = delete;

  // Any thread. Returns false, dropping the request, when the pool is
  // shutting down or maxPending requests are already waiting.
  bool Submit(std::string url, ResponseCallback callback, const TransferLimits& limits);

  // Refuses new work, drops what is queued, cancels the transfers in flight
  // and joins the workers; a callback already running finishes first. Safe
  // to call more than once, from any thread but a worker's.
  void Stop();

 private:
  struct Request {
    std::string url;
    ResponseCallback callback;
    TransferLimits limits;
  };

  void RunWorker();
  std::optional<Request> NextRequest();

  const std::size_t maxPending_;
  // Both the workers' stop flag and the cancel flag of every transfer.
  CancelFlag stopping_{false};
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<Request> pending_;
  std::vector<std::thread> workers_;
};

}  // namespace net
