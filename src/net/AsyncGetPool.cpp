#include "AsyncGetPool.h"

#include <utility>

#include "CurlTransfer.h"

namespace net {

AsyncGetPool::AsyncGetPool(std::size_t workerCount, std::size_t maxPending) : maxPending_(maxPending) {
  try {
    for (std::size_t i = 0; i < workerCount; ++i) {
      workers_.emplace_back([this] { RunWorker(); });
    }
  } catch (...) {
    Stop();
    throw;
  }
}

AsyncGetPool::~AsyncGetPool() { Stop(); }

bool AsyncGetPool::Submit(std::string url, ResponseCallback callback, const TransferLimits& limits) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || pending_.size() >= maxPending_) {
      return false;
    }
    pending_.push_back({std::move(url), std::move(callback), limits});
  }
  wakeUp_.notify_one();
  return true;
}

void AsyncGetPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeUp_.notify_all();
  WakeTransfers();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) {
      worker.join();
    }
  }
}

void AsyncGetPool::RunWorker() {
  while (std::optional<Request> request = NextRequest()) {
    Response response = CurlTransfer(request->url, request->limits, &stopping_).Perform();
    if (stopping_) {
      return;
    }
    // The callback is the caller's code; a throw must not end the worker.
    try {
      request->callback(std::move(response));
    } catch (...) {
    }
  }
}

std::optional<AsyncGetPool::Request> AsyncGetPool::NextRequest() {
  std::unique_lock lock(mutex_);
  wakeUp_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
  if (stopping_) {
    return std::nullopt;
  }
  Request request = std::move(pending_.front());
  pending_.pop_front();
  return request;
}

}  // namespace net
