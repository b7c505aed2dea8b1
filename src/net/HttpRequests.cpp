#include "HttpRequests.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "AsyncGetPool.h"
#include "CurlTransfer.h"

namespace net {
namespace {

constexpr std::size_t kAsyncWorkers = 2;
constexpr std::size_t kMaxPendingAsync = 1024;

// Created on first use and never destroyed, so a late GetAsync (from a
// worker thread another static's destructor is still joining) finds a pool
// that refuses it instead of a destroyed one. At exit it is stopped before
// anything constructed earlier is torn down: whatever is queued or in
// flight is abandoned, a callback already running finishes first.
AsyncGetPool& SharedPool() {
  static AsyncGetPool* const pool = [] {
    auto* created = new AsyncGetPool(kAsyncWorkers, kMaxPendingAsync);
    std::atexit([] { SharedPool().Stop(); });
    return created;
  }();
  return *pool;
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
