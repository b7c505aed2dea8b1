#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "CefSchemeHandler.h"

namespace browser::requests {

// Runs a resource handler to the end and keeps its whole response, as the
// engine takes a served request in one piece. IO thread (the reader).
class ResourceReader {
 public:
  struct Response {
    int status = 200;
    std::string mimeType;
    std::string body;
  };

  static constexpr std::size_t kMaxBodyBytes = 32u << 20;
  static constexpr auto kHeadersTimeout = std::chrono::seconds{10};

  // None when the handler refuses the request, does not say its headers are
  // ready within kHeadersTimeout, or answers more than kMaxBodyBytes.
  static std::optional<Response> Read(const CefRefPtr<CefResourceHandler>& handler,
                                      const CefRefPtr<CefRequest>& request);
};

}  // namespace browser::requests
