#include "CefRuntime.h"

#include "BrowserRuntime.h"
#include "CefBrowser.h"
#include "CefSchemeHandler.h"
#include "page/MessageRouter.h"
#include "page/PageBrowser.h"

namespace browser {

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> app, void*) {
  return BrowserRuntime::Get().Initialize(settings, std::move(app));
}

void CefShutdown() { BrowserRuntime::Get().Shutdown(); }

void CefDoMessageLoopWork() {}

bool CefPostTask(std::function<void()> task) {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  return runtime.IsRunning() && runtime.Ui().Post(std::move(task));
}

bool CefCurrentlyOnUIThread() {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  return runtime.IsRunning() && runtime.Ui().IsUiThread();
}

void CefSetPageWindowOpener(CefPageWindowOpener opener) { BrowserRuntime::Get().SetPageWindowOpener(std::move(opener)); }

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings&) {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  if (!runtime.IsRunning() || !runtime.Ui().IsUiThread() || !windowInfo.windowless_rendering_enabled || !client) {
    return false;
  }
  auto browser =
      page::PageBrowser::Create(runtime, runtime.NextBrowserId(), std::move(client), windowInfo.parent_window, url);
  runtime.AddBrowser(browser);
  runtime.Ui().Post([browser, url] {
    if (browser->IsClosed()) {
      return;
    }
    // A browser made with an address starts loading it; one the client
    // loads from OnAfterCreated keeps that address.
    if (!url.empty()) {
      browser->GetMainFrame()->LoadURL(url);
    }
    if (const auto lifeSpan = browser->GetClient()->GetLifeSpanHandler()) {
      lifeSpan->OnAfterCreated(browser);
    }
  });
  return true;
}

bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  if (!runtime.IsRunning() || !factory) {
    return false;
  }
  runtime.Schemes().Register(schemeName, domainName, std::move(factory));
  return true;
}

bool CefClearSchemeHandlerFactories() {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  if (!runtime.IsRunning()) {
    return false;
  }
  runtime.Schemes().Clear();
  return true;
}

CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(const CefMessageRouterConfig& config) {
  BrowserRuntime& runtime = BrowserRuntime::Get();
  runtime.SetQueryFunctionNames(config.js_query_function, config.js_cancel_function);
  return std::make_shared<page::MessageRouter>(runtime.Ui());
}

}  // namespace browser
