#pragma once

#include <memory>

#include "CefApp.h"

namespace browser {

// The application object of a process started as "--type=renderer". The
// engine's renderers are its own processes here, and the page side of the
// query bridge is the script the runtime adds to every document; what is
// left is to take every message addressed to the page side as handled.
class ClientAppRender : public cef::CefApp,
                        public cef::CefRenderProcessHandler,
                        public std::enable_shared_from_this<ClientAppRender> {
 public:
  cef::CefRefPtr<cef::CefRenderProcessHandler> GetRenderProcessHandler() override { return shared_from_this(); }
  bool OnProcessMessageReceived(cef::CefRefPtr<cef::CefBrowser>, cef::cef_process_id_t,
                                cef::CefRefPtr<cef::CefProcessMessage>) override {
    return true;
  }
};

}  // namespace browser
