#pragma once

#include "CefBrowser.h"
#include "CefCommandLine.h"
#include "CefProcessMessage.h"
#include "CefTypes.h"

namespace browser {

// Process-wide callbacks of the browser process. UI thread.
class CefBrowserProcessHandler {
 public:
  virtual ~CefBrowserProcessHandler() = default;
  // The runtime is ready to make browsers.
  virtual void OnContextInitialized() {}
};

// Callbacks of a page-engine (renderer) process. The page engine here is
// Chromium's own, so these run only in a process started with
// "--type=renderer"; the page side of the query bridge is the script the
// runtime adds to every document.
class CefRenderProcessHandler {
 public:
  virtual ~CefRenderProcessHandler() = default;
  virtual void OnWebKitInitialized() {}
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, cef_process_id_t, CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

// The program's application object of one process.
class CefApp {
 public:
  virtual ~CefApp() = default;
  // Before the engine starts, with the process type ("" for the browser
  // process): the program may add switches of the engine's command line.
  virtual void OnBeforeCommandLineProcessing(const CefString&, CefRefPtr<CefCommandLine>) {}
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

}  // namespace browser
