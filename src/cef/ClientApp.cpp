#include "ClientApp.h"

#include "ClientAppBrowser.h"
#include "ClientAppRender.h"

namespace cef {

ProcessKind ProcessKindOf(const browser::CefCommandLine& commandLine) {
  if (!commandLine.HasSwitch("type")) {
    return ProcessKind::kBrowser;
  }
  return commandLine.GetSwitchValue("type") == "renderer" ? ProcessKind::kRenderer : ProcessKind::kOther;
}

browser::CefRefPtr<browser::CefApp> CreateProcessApp(int argc, const char* const* argv) {
  const auto commandLine = browser::CefCommandLine::CreateCommandLine();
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

}  // namespace cef
