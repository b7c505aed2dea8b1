#include "ClientSchemeHandlerFactory.h"

#include "ClientSchemeHandler.h"

namespace cef {

browser::CefRefPtr<browser::CefResourceHandler> ClientSchemeHandlerFactory::Create(browser::CefRefPtr<browser::CefBrowser>,
                                                                           browser::CefRefPtr<browser::CefFrame>,
                                                                           const browser::CefString&,
                                                                           browser::CefRefPtr<browser::CefRequest>) {
  return std::make_shared<ClientSchemeHandler>();
}

void RegisterLiveScheme() {
  browser::CefRegisterSchemeHandlerFactory("live", "tests", std::make_shared<ClientSchemeHandlerFactory>());
}

}  // namespace cef
