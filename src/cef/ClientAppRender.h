#pragma once

#include <memory>

#include "CefApp.h"

namespace cef {

// The application object of a process started as "--type=renderer". The
// engine's renderers are its own processes here, and the page side of the
// query bridge is the script the runtime adds to every document; what is
// left is to take every message addressed to the page side as handled.
class ClientAppRender : public browser::CefApp,
                        public browser::CefRenderProcessHandler,
                        public std::enable_shared_from_this<ClientAppRender> {
 public:
  browser::CefRefPtr<browser::CefRenderProcessHandler> GetRenderProcessHandler() override { return shared_from_this(); }
  bool OnProcessMessageReceived(browser::CefRefPtr<browser::CefBrowser>, browser::cef_process_id_t,
                                browser::CefRefPtr<browser::CefProcessMessage>) override {
    return true;
  }
};

}  // namespace cef
