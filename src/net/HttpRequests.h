#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "HttpResponse.h"
#include "TransferLimits.h"

namespace net {

// Set by the caller to abandon a transfer in progress; the transfer then
// fails (status 0, CURLE_ABORTED_BY_CALLBACK) within about a second, or at
// once when the caller also calls WakeTransfers.
using CancelFlag = std::atomic<bool>;

// Makes every transfer in progress (GETs and HttpClient posts) test its
// cancel flag now instead of at its next progress call. Call it after
// setting a cancel flag, so stopping never waits on a stalled server. Any
// thread; transfers whose flag is clear go on undisturbed.
void WakeTransfers();

// Blocking GET of an http:// or https:// URL (redirects followed, HTTP and
// HTTPS only). Any thread. Never throws.
Response Get(const std::string& url, const TransferLimits& limits = {},
             const CancelFlag* cancel = nullptr);

using ResponseCallback = std::function<void(Response)>;

// Runs the GET on a small shared worker pool and hands the response to the
// callback on that worker thread; returns at once. Returns false, and never
// calls the callback, when the pool is shutting down or its queue is full.
// Requests still queued or in flight when the process exits are abandoned
// without calling their callbacks.
bool GetAsync(const std::string& url, ResponseCallback callback,
              const TransferLimits& limits = {});

// Called with the expected total (0 while unknown) and the bytes received so
// far; returning false aborts the transfer.
using ProgressCallback = std::function<bool(std::int64_t total, std::int64_t received)>;

// Blocking GET for downloads, reporting progress on the calling thread.
Response GetWithProgress(const std::string& url, const ProgressCallback& progress,
                         const TransferLimits& limits = TransferLimits::ForDownloads());

// Requests the root of `host` ("name[:port]", no scheme) over plain HTTP and
// returns the numeric address libcurl connected to, or "" on any failure
// (cancelled included).
std::string ResolveHostAddress(const std::string& host, const TransferLimits& limits = {},
                               const CancelFlag* cancel = nullptr);

}  // namespace net
