#pragma once

#include <string>

#include <curl/curl.h>

#include "BodyBuffer.h"
#include "HttpRequests.h"

namespace net {

// One GET on its own easy handle, bounded by TransferLimits; every GET of the
// program is set up here. Create, Perform once and destroy on one thread.
//
//   CurlTransfer transfer(url, TransferLimits{}, &cancel);
//   Response response = transfer.Perform();
class CurlTransfer {
 public:
  // `cancel` (may be null) and `progress` (may be empty) are consulted while
  // the transfer runs; the flag must outlive Perform.
  CurlTransfer(const std::string& url, const TransferLimits& limits,
               const CancelFlag* cancel = nullptr, ProgressCallback progress = {});
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Blocks until the transfer ends. Any failure (including one while setting
  // up the handle) gives status 0 with the libcurl result and its text.
  Response Perform();

  // Numeric address the transfer connected to, "" when there is none.
  std::string PrimaryIp() const;

 private:
  static int OnProgress(void* transfer, curl_off_t total, curl_off_t received, curl_off_t,
                        curl_off_t);
  bool ShouldContinue(curl_off_t total, curl_off_t received) const;
  Response Failure(CURLcode result) const;

  CURL* handle_;
  CURLcode setupResult_ = CURLE_FAILED_INIT;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  BodyBuffer body_;
  const CancelFlag* cancel_;
  ProgressCallback progress_;
};

}  // namespace net
