#include "CurlEasy.h"

#include <mutex>

namespace net {

CURL* NewEasyHandle() {
  static std::once_flag initialised;
  static CURLcode initResult = CURLE_OK;
  std::call_once(initialised, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return initResult == CURLE_OK ? curl_easy_init() : nullptr;
}

std::string PrimaryIpOf(CURL* handle) {
  char* address = nullptr;
  if (handle == nullptr || curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &address) != CURLE_OK ||
      address == nullptr) {
    return {};
  }
  return address;
}

}  // namespace net
