/*
 * Drives a resource handler through its calls in order: ProcessRequest, a wait for the ready
 * signal, GetResponseHeaders, then ReadResponse until it returns false or reports no bytes. The
 * chunks are gathered into one body in memory.
 */
#include "requests/ResourceReader.h"

#include "OneShotEvent.h"
#include "requests/PageRequest.h"

namespace browser::requests {

namespace {

// Lets the handler say when its headers are ready, now or from another thread.
class ReadySignal : public CefCallback {
 public:
  void Continue() override { isContinued_.Set(true); }
  void Cancel() override { isContinued_.Set(false); }
  // True when continued before the deadline.
  bool Wait(std::chrono::steady_clock::duration timeout) { return isContinued_.WaitFor(timeout).value_or(false); }

 private:
  os::OneShotEvent<bool> isContinued_;
};

constexpr int kReadChunk = 64 * 1024;

}  // namespace

std::optional<ResourceReader::Response> ResourceReader::Read(const CefRefPtr<CefResourceHandler>& handler,
                                                             const CefRefPtr<CefRequest>& request) {
  auto ready = std::make_shared<ReadySignal>();
  // A refusal skips the wait. A refusal, a cancel and a timeout all end the same way, with the
  // handler cancelled.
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
    // Both checks come before the append: a count above the chunk size would read past the buffer,
    // and the body must not grow beyond its limit.
    if (count > kReadChunk || response.body.size() + static_cast<std::size_t>(count) > kMaxBodyBytes) {
      handler->Cancel();
      return std::nullopt;
    }
    response.body.append(chunk.data(), static_cast<std::size_t>(count));
    // Without the reset, a handler that returns true and leaves `count` alone would have the last
    // chunk appended again.
    count = 0;
  }
  return response;
}

}  // namespace browser::requests
