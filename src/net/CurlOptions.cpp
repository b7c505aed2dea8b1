#include "CurlOptions.h"

#include <algorithm>

namespace net {
namespace {

// Enough for any real redirect chain; a loop must not run for ever when a
// transfer has no total timeout.
constexpr long kMaxRedirects = 20;
constexpr const char* kAllowedProtocols = "http,https";

}  // namespace

CurlOptions& CurlOptions::SetCommon(const std::string& url, char (&errorBuffer)[CURL_ERROR_SIZE],
                                    const TransferLimits& limits) {
  std::fill(std::begin(errorBuffer), std::end(errorBuffer), '\0');
  return Set(CURLOPT_URL, url.c_str())
      .Set(CURLOPT_ERRORBUFFER, &errorBuffer[0])
      .Set(CURLOPT_FOLLOWLOCATION, 1L)
      .Set(CURLOPT_MAXREDIRS, kMaxRedirects)
      .Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols)
      .Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols)
      // A URL without a scheme means plain HTTP, whatever its host name suggests.
      .Set(CURLOPT_DEFAULT_PROTOCOL, "http")
      .Set(CURLOPT_NOSIGNAL, 1L)
      .Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()))
      .Set(CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond)
      .Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()))
      .Set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
}

}  // namespace net
