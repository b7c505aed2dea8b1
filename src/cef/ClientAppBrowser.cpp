#include "ClientAppBrowser.h"

namespace browser {

void ClientAppBrowser::OnBeforeCommandLineProcessing(const cef::CefString& processType,
                                                     cef::CefRefPtr<cef::CefCommandLine> commandLine) {
  if (!processType.empty()) {
    return;
  }
  commandLine->AppendSwitch("--disable-gpu");
  commandLine->AppendSwitch("--no-proxy-server");
  commandLine->AppendSwitchWithValue("--renderer-process-limit", "1");
  commandLine->AppendSwitch("--enable-media-stream");
  commandLine->AppendSwitch("process-per-site");
}

}  // namespace browser
