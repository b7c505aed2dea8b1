#pragma once

#include <cstddef>
#include <string>

#include "CefSchemeHandler.h"

namespace cef {

// Serves one request of the built-in "live" scheme: "handler.html" is a
// small test page showing the request it was asked with; everything else
// (the page's "logo.png" included, which the program does not ship) is
// refused. IO thread.
class ClientSchemeHandler : public browser::CefResourceHandler {
 public:
  bool ProcessRequest(browser::CefRefPtr<browser::CefRequest> request, browser::CefRefPtr<browser::CefCallback> callback) override;
  void GetResponseHeaders(browser::CefRefPtr<browser::CefResponse> response, std::int64_t& responseLength,
                          browser::CefString& redirectUrl) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead, browser::CefRefPtr<browser::CefCallback> callback) override;
  void Cancel() override {}

  // The request as the page shows it: address, method, headers, post data.
  static std::string DumpRequest(const browser::CefRequest& request);

 private:
  std::string data_;
  std::string mimeType_;
  std::size_t offset_ = 0;
};

}  // namespace cef
