#include "ClientSchemeHandlerFactory.h"

#include "ClientSchemeHandler.h"

namespace browser {

cef::CefRefPtr<cef::CefResourceHandler> ClientSchemeHandlerFactory::Create(cef::CefRefPtr<cef::CefBrowser>,
                                                                           cef::CefRefPtr<cef::CefFrame>,
                                                                           const cef::CefString&,
                                                                           cef::CefRefPtr<cef::CefRequest>) {
  return std::make_shared<ClientSchemeHandler>();
}

void RegisterLiveScheme() {
  cef::CefRegisterSchemeHandlerFactory("live", "tests", std::make_shared<ClientSchemeHandlerFactory>());
}

}  // namespace browser
