#include "requests/ResourceReader.h"

#include <condition_variable>
#include <mutex>

#include "requests/PageRequest.h"

namespace browser::requests {

namespace {

// Lets the handler say when its headers are ready, now or from another thread.
class ReadySignal : public CefCallback {
 public:
  void Continue() override { Settle(true); }
  void Cancel() override { Settle(false); }
  // True when continued before the deadline.
  bool Wait(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return isSettled_; });
    return isSettled_ && isContinued_;
  }

 private:
  void Settle(bool isContinued) {
    std::lock_guard lock(mutex_);
    if (!isSettled_) {
      isSettled_ = true;
      isContinued_ = isContinued;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool isSettled_ = false;
  bool isContinued_ = false;
};

constexpr int kReadChunk = 64 * 1024;

}  // namespace

std::optional<ResourceReader::Response> ResourceReader::Read(const CefRefPtr<CefResourceHandler>& handler,
                                                             const CefRefPtr<CefRequest>& request) {
  auto ready = std::make_shared<ReadySignal>();
  if (!handler->ProcessRequest(request, ready) || !ready->Wait(kHeadersTimeout)) {
    handler->Cancel();
    return std::nullopt;
  }
  auto headers = std::make_shared<PageResponse>();
  std::int64_t length = -1;
  CefString redirect;
  handler->GetResponseHeaders(headers, length, redirect);
  Response response{headers->GetStatus(), headers->GetMimeType(), {}};
  std::string chunk(kReadChunk, '\0');
  int count = 0;
  while (handler->ReadResponse(chunk.data(), kReadChunk, count, ready) && count > 0) {
    if (count > kReadChunk || response.body.size() + static_cast<std::size_t>(count) > kMaxBodyBytes) {
      handler->Cancel();
      return std::nullopt;
    }
    response.body.append(chunk.data(), static_cast<std::size_t>(count));
    count = 0;
  }
  return response;
}

}  // namespace browser::requests
