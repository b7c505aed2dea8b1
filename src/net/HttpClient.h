#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "TransferLimits.h"

namespace net {

class BodyBuffer;

// One libcurl easy handle used for POST requests with explicit timeouts and
// header lines; certificates are always verified. An object serves one
// thread at a time.
//
//   HttpClient client;
//   client.SetTimeouts(2000, 2000);
//   client.SetHeaders({"Content-Type:application/json;charset=UTF-8"});
//   std::string body = client.Post("https://host:29900/v1/stream", json);
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Milliseconds; a total of 0 means no limit for the whole request.
  void SetTimeouts(int connectMs, int totalMs);
  // Replaces the raw header lines sent with each request.
  void SetHeaders(std::vector<std::string> lines);
  // PEM file of the certificate authorities to trust; empty means the TLS
  // backend's default trust store.
  void SetCaFile(std::string path);
  // Makes Posts to `host`:`port` connect to the numeric `address` without
  // asking the resolver, while the URL (and so the name the certificate must
  // carry) keeps the host name. An empty host pins nothing.
  void PinAddress(const std::string& host, int port, const std::string& address);
  // Polled while a Post runs: once it reads true the Post ends within about a
  // second, or at once after WakeTransfers, and fails
  // (CURLE_ABORTED_BY_CALLBACK). The flag must outlive every
  // Post; null (the default) means none.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }

  // POSTs `body` (backslashes in the URL become forward slashes) and returns
  // the response body when the status is 200; "" in every other case.
  std::string Post(const std::string& url, const std::string& body);

  // Numeric address of the server the last transfer connected to, or "".
  std::string GetPrimaryIp() const;
  // libcurl result of the last libcurl call and its error text.
  int GetLastResult() const { return lastResult_; }
  std::string GetLastError() const { return errorBuffer_; }

 private:
  // Sets every option of one POST; false (with lastResult_ set) on failure.
  bool Prepare(const std::string& url, const std::string& body, BodyBuffer& response);
  bool RebuildHeaderList();
  bool RebuildResolveList();
  TransferLimits Limits() const;
  static int OnProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  CURL* handle_;
  int lastResult_ = CURLE_OK;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  curl_slist* headerList_ = nullptr;
  curl_slist* resolveList_ = nullptr;
  int connectTimeoutMs_ = 3000;
  long lowSpeedLimit_ = 1;
  long lowSpeedTimeSeconds_ = 60;
  int totalTimeoutMs_ = 0;
  std::vector<std::string> headerLines_;
  std::string caFile_;
  std::string pinnedAddress_;  // "host:port:address" for CURLOPT_RESOLVE, or ""
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace net
