#include "ClientApp.h"

#include "ClientAppBrowser.h"
#include "ClientAppRender.h"

namespace browser {

ProcessKind ProcessKindOf(const cef::CefCommandLine& commandLine) {
  if (!commandLine.HasSwitch("type")) {
    return ProcessKind::kBrowser;
  }
  return commandLine.GetSwitchValue("type") == "renderer" ? ProcessKind::kRenderer : ProcessKind::kOther;
}

cef::CefRefPtr<cef::CefApp> CreateProcessApp(int argc, const char* const* argv) {
  const auto commandLine = cef::CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(argc, argv);
  switch (ProcessKindOf(*commandLine)) {
    case ProcessKind::kBrowser:
      return std::make_shared<ClientAppBrowser>();
    case ProcessKind::kRenderer:
      return std::make_shared<ClientAppRender>();
    case ProcessKind::kOther:
      break;
  }
  return nullptr;
}

}  // namespace browser
