#pragma once

#include <memory>

#include "ClientApp.h"

namespace cef {

// The browser process's application object: adds the engine switches that
// keep the program small (software compositing, one renderer, one process
// per site, no proxy).
class ClientAppBrowser : public ClientApp,
                         public browser::CefBrowserProcessHandler,
                         public std::enable_shared_from_this<ClientAppBrowser> {
 public:
  void OnBeforeCommandLineProcessing(const browser::CefString& processType,
                                     browser::CefRefPtr<browser::CefCommandLine> commandLine) override;
  browser::CefRefPtr<browser::CefBrowserProcessHandler> GetBrowserProcessHandler() override { return shared_from_this(); }
};

}  // namespace cef
