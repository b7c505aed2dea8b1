#include "ClientAppBrowser.h"

namespace cef {

void ClientAppBrowser::OnBeforeCommandLineProcessing(const browser::CefString& processType,
                                                     browser::CefRefPtr<browser::CefCommandLine> commandLine) {
  if (!processType.empty()) {
    return;
  }
  commandLine->AppendSwitch("--disable-gpu");
  commandLine->AppendSwitch("--no-proxy-server");
  commandLine->AppendSwitchWithValue("--renderer-process-limit", "1");
  commandLine->AppendSwitch("--enable-media-stream");
  commandLine->AppendSwitch("process-per-site");
}

}  // namespace cef
