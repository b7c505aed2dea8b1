#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace browser::requests {

// The engine does not hand out the certificate of a load it refused, so the
// runtime asks the server itself: one TLS handshake without verification,
// bounded in time, that reads the chain the server sends.
// Any thread but the UI thread (it blocks up to `timeout`).
class CertificateProbe {
 public:
  // The DER certificates (leaf first) that `host`:`port` presents; empty on
  // any failure.
  static std::vector<std::string> FetchChain(const std::string& host, int port, std::chrono::milliseconds timeout);
  // Host and port of an https address; false for anything else.
  static bool SplitAddress(const std::string& url, std::string& host, int& port);
};

}  // namespace browser::requests
