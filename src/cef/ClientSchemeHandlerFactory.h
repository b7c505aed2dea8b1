#pragma once

#include "CefSchemeHandler.h"

namespace browser {

// Makes a ClientSchemeHandler for every request of "live://tests/". IO thread.
class ClientSchemeHandlerFactory : public cef::CefSchemeHandlerFactory {
 public:
  cef::CefRefPtr<cef::CefResourceHandler> Create(cef::CefRefPtr<cef::CefBrowser> browser,
                                                 cef::CefRefPtr<cef::CefFrame> frame, const cef::CefString& schemeName,
                                                 cef::CefRefPtr<cef::CefRequest> request) override;
};

// Registers the factory for scheme "live", domain "tests". UI thread, once
// the runtime runs.
void RegisterLiveScheme();

}  // namespace browser
