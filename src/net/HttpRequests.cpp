#include "HttpRequests.h"

#include <exception>
#include <utility>

#include "AsyncGetPool.h"
#include "CurlTransfer.h"

namespace net {
namespace {

constexpr std::size_t kAsyncWorkers = 2;
constexpr std::size_t kMaxPendingAsync = 1024;

// Created on first use; destroyed at process exit, which abandons whatever
// is still queued or in flight.
AsyncGetPool& SharedPool() {
  static AsyncGetPool pool(kAsyncWorkers, kMaxPendingAsync);
  return pool;
}

}  // namespace

Response Get(const std::string& url, const TransferLimits& limits, const CancelFlag* cancel) {
  return CurlTransfer(url, limits, cancel).Perform();
}

bool GetAsync(const std::string& url, ResponseCallback callback, const TransferLimits& limits) {
  try {
    return SharedPool().Submit(url, std::move(callback), limits);
  } catch (const std::exception&) {
    return false;
  }
}

Response GetWithProgress(const std::string& url, const ProgressCallback& progress,
                         const TransferLimits& limits) {
  return CurlTransfer(url, limits, nullptr, progress).Perform();
}

std::string ResolveHostAddress(const std::string& host, const TransferLimits& limits,
                               const CancelFlag* cancel) {
  // The body is of no interest, but it still counts against the limits.
  CurlTransfer transfer(host, limits, cancel);
  return transfer.Perform().error.code == CURLE_OK ? transfer.PrimaryIp() : std::string{};
}

}  // namespace net
