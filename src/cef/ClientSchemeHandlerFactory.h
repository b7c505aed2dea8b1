#pragma once

#include "CefSchemeHandler.h"

namespace cef {

// Makes a ClientSchemeHandler for every request of "live://tests/". IO thread.
class ClientSchemeHandlerFactory : public browser::CefSchemeHandlerFactory {
 public:
  browser::CefRefPtr<browser::CefResourceHandler> Create(browser::CefRefPtr<browser::CefBrowser> browser,
                                                 browser::CefRefPtr<browser::CefFrame> frame, const browser::CefString& schemeName,
                                                 browser::CefRefPtr<browser::CefRequest> request) override;
};

// Registers the factory for scheme "live", domain "tests". UI thread, once
// the runtime runs.
void RegisterLiveScheme();

}  // namespace cef
