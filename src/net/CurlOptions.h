#pragma once

#include <string>
#include <type_traits>

#include <curl/curl.h>

#include "TransferLimits.h"

namespace net {

// Sets options on an easy handle in order and keeps the first failure, so a
// setup sequence reads straight through and later options are skipped once
// one fails. Used on the thread that owns the handle.
class CurlOptions {
 public:
  explicit CurlOptions(CURL* handle) : handle_(handle) {}

  template <typename T>
  CurlOptions& Set(CURLoption option, T value) {
    // libcurl reads its variadic argument as a long, a curl_off_t or a pointer.
    static_assert(std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T>);
    if (result_ == CURLE_OK) {
      result_ = curl_easy_setopt(handle_, option, value);
    }
    return *this;
  }

  // The options every transfer of the program shares: the URL, a cleared
  // error buffer (which must outlive the transfer), bounded redirects over
  // HTTP and HTTPS only, no signals, and the limits' timeouts.
  CurlOptions& SetCommon(const std::string& url, char (&errorBuffer)[CURL_ERROR_SIZE],
                         const TransferLimits& limits);

  CURLcode Result() const { return result_; }

 private:
  CURL* handle_;
  CURLcode result_ = CURLE_OK;
};

}  // namespace net
