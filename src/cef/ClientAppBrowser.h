#pragma once

#include <memory>

#include "ClientApp.h"

namespace browser {

// The browser process's application object: adds the engine switches that
// keep the program small (software compositing, one renderer, one process
// per site, no proxy).
class ClientAppBrowser : public ClientApp,
                         public cef::CefBrowserProcessHandler,
                         public std::enable_shared_from_this<ClientAppBrowser> {
 public:
  void OnBeforeCommandLineProcessing(const cef::CefString& processType,
                                     cef::CefRefPtr<cef::CefCommandLine> commandLine) override;
  cef::CefRefPtr<cef::CefBrowserProcessHandler> GetBrowserProcessHandler() override { return shared_from_this(); }
};

}  // namespace browser
