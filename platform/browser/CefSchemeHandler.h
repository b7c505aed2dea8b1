#pragma once

#include "CefBrowser.h"
#include "CefRequest.h"
#include "CefTypes.h"

namespace browser {

// Serves one request of a scheme the program registered. IO thread.
class CefResourceHandler {
 public:
  virtual ~CefResourceHandler() = default;
  // True takes the request (call `callback->Continue()` once the headers
  // are known); false refuses it, and the request fails.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) = 0;
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& responseLength,
                                  CefString& redirectUrl) = 0;
  // Copies up to `bytesToRead` bytes; false once nothing is left.
  virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead, CefRefPtr<CefCallback> callback) = 0;
  virtual void Cancel() = 0;
};

// Makes a resource handler for each request of its scheme and domain. IO thread.
class CefSchemeHandlerFactory {
 public:
  virtual ~CefSchemeHandlerFactory() = default;
  virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                               const CefString& schemeName, CefRefPtr<CefRequest> request) = 0;
};

// Serves addresses "scheme://domain/..." through `factory` in every
// browser. False when the runtime is not running. UI thread.
//
// The page engine does not know a scheme of ours, so the runtime loads
// such an address from a reserved http origin of its own
// ("http://<domain>.<scheme>.invalid/...") that it intercepts and answers
// from the factory; the program sees the address as "scheme://domain/..."
// everywhere (address changes, requests, frames).
bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);
bool CefClearSchemeHandlerFactories();

}  // namespace browser
