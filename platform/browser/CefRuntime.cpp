#include "CefRuntime.h"

#include "CefBrowser.h"
#include "CefMessageRouter.h"
#include "CefSchemeHandler.h"

namespace cef {

bool CefInitialize(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>, void*) { return false; }
void CefShutdown() {}
void CefDoMessageLoopWork() {}
bool CefPostTask(std::function<void()>) { return false; }
bool CefCurrentlyOnUIThread() { return false; }
void CefSetPageWindowOpener(CefPageWindowOpener) {}

bool CefBrowserHost::CreateBrowser(const CefWindowInfo&, CefRefPtr<CefClient>, const CefString&,
                                   const CefBrowserSettings&) {
  return false;
}

CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(const CefMessageRouterConfig&) {
  return nullptr;
}

bool CefRegisterSchemeHandlerFactory(const CefString&, const CefString&, CefRefPtr<CefSchemeHandlerFactory>) {
  return false;
}
bool CefClearSchemeHandlerFactories() { return false; }

}  // namespace cef
