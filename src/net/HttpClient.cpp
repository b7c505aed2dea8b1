#include "HttpClient.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "BodyBuffer.h"
#include "CurlEasy.h"
#include "CurlOptions.h"
#include "WakeablePerform.h"

namespace net {
namespace {

// Replies are small; anything larger is refused like a failed transfer.
constexpr std::size_t kMaxResponseBytes = 8u << 20;
constexpr long kHttpOk = 200;

std::string WithForwardSlashes(std::string url) {
  std::replace(url.begin(), url.end(), '\\', '/');
  return url;
}

}  // namespace

HttpClient::HttpClient() : handle_(NewEasyHandle()) {}

HttpClient::~HttpClient() {
  curl_slist_free_all(headerList_);
  curl_slist_free_all(resolveList_);
  curl_easy_cleanup(handle_);
}

void HttpClient::SetTimeouts(int connectMs, int totalMs) {
  connectTimeoutMs_ = connectMs;
  totalTimeoutMs_ = totalMs;
}

void HttpClient::SetHeaders(std::vector<std::string> lines) { headerLines_ = std::move(lines); }

void HttpClient::SetCaFile(std::string path) { caFile_ = std::move(path); }

void HttpClient::PinAddress(const std::string& host, int port, const std::string& address) {
  // libcurl reads a numeric IPv6 address only in brackets.
  const std::string numeric = address.find(':') == std::string::npos ? address : "[" + address + "]";
  pinnedAddress_ = host.empty() ? std::string{} : host + ":" + std::to_string(port) + ":" + numeric;
}

std::string HttpClient::Post(const std::string& url, const std::string& body) {
  if (handle_ == nullptr) {
    lastResult_ = CURLE_FAILED_INIT;
    return {};
  }
  curl_easy_reset(handle_);
  BodyBuffer response(kMaxResponseBytes);
  if (!Prepare(url, body, response)) {
    return {};
  }
  lastResult_ = PerformWakeable(handle_, cancel_);
  if (lastResult_ != CURLE_OK) {
    return {};
  }
  long status = 0;
  lastResult_ = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  return lastResult_ == CURLE_OK && status == kHttpOk ? response.Take() : std::string{};
}

std::string HttpClient::GetPrimaryIp() const { return PrimaryIpOf(handle_); }

bool HttpClient::Prepare(const std::string& url, const std::string& body, BodyBuffer& response) {
  CurlOptions options(handle_);
  options.SetCommon(WithForwardSlashes(url), errorBuffer_, Limits());
  if (!headerLines_.empty() && options.Result() == CURLE_OK) {
    if (!RebuildHeaderList()) {
      lastResult_ = CURLE_OUT_OF_MEMORY;
      return false;
    }
    options.Set(CURLOPT_HTTPHEADER, headerList_);
  }
  if (!pinnedAddress_.empty() && options.Result() == CURLE_OK) {
    if (!RebuildResolveList()) {
      lastResult_ = CURLE_OUT_OF_MEMORY;
      return false;
    }
    options.Set(CURLOPT_RESOLVE, resolveList_);
  }
  options.Set(CURLOPT_SSL_VERIFYPEER, 1L).Set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    options.Set(CURLOPT_CAINFO, caFile_.c_str());
  }
  // The body is always attached, even when empty: a POST without one would
  // make libcurl read the body from standard input.
  options.Set(CURLOPT_POST, 1L)
      .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
      .Set(CURLOPT_COPYPOSTFIELDS, body.c_str());
  response.AttachTo(options);
  if (cancel_ != nullptr) {
    options.Set(CURLOPT_XFERINFOFUNCTION, &HttpClient::OnProgress)
        .Set(CURLOPT_XFERINFODATA, this)
        .Set(CURLOPT_NOPROGRESS, 0L);
  }
  lastResult_ = options.Result();
  return lastResult_ == CURLE_OK;
}

bool HttpClient::RebuildHeaderList() {
  curl_slist_free_all(headerList_);
  headerList_ = nullptr;
  for (const std::string& line : headerLines_) {
    curl_slist* grown = curl_slist_append(headerList_, line.c_str());
    if (grown == nullptr) {
      return false;
    }
    headerList_ = grown;
  }
  return true;
}

bool HttpClient::RebuildResolveList() {
  curl_slist_free_all(resolveList_);
  resolveList_ = curl_slist_append(nullptr, pinnedAddress_.c_str());
  return resolveList_ != nullptr;
}

int HttpClient::OnProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Any nonzero value makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const HttpClient*>(client)->cancel_->load() ? 1 : 0;
}

TransferLimits HttpClient::Limits() const {
  TransferLimits limits;
  limits.connectTimeout = std::chrono::milliseconds{connectTimeoutMs_};
  limits.lowSpeedBytesPerSecond = lowSpeedLimit_;
  limits.lowSpeedTime = std::chrono::seconds{lowSpeedTimeSeconds_};
  limits.totalTimeout = std::chrono::milliseconds{totalTimeoutMs_};
  limits.maxBodyBytes = kMaxResponseBytes;
  return limits;
}

}  // namespace net
