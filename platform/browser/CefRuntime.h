#pragma once

#include <functional>

#include "CefApp.h"
#include "CefTypes.h"

namespace browser {

// Starts the runtime on the calling thread (the UI thread, whose message
// loop must exist). It checks that the engine can run; the engine process
// itself starts when a browser first loads a real address and ends
// `engine_idle_seconds` after the last page was hidden or blanked. `app`
// (may be none) adds its switches to the engine's command line. False, with
// the reason once on standard error, when no engine can run; the program
// goes on without pages.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app, void* sandboxInfo);
// Closes every browser and ends the engine process. UI thread.
void CefShutdown();
// The message loop's idle step calls it. The runtime's work for the UI
// thread comes as tasks on that loop, which runs them itself, so nothing
// is left to do here.
void CefDoMessageLoopWork();
inline void cef_do_message_loop_work() { CefDoMessageLoopWork(); }

// Runs `task` on the UI thread soon. Any thread.
bool CefPostTask(std::function<void()> task);
bool CefCurrentlyOnUIThread();

// Shows a page of the runtime's own (a frame's source, the developer tools)
// in a window of the program's: the address to load, the window's title and
// its owner. The program installs it; without it such requests do nothing.
// UI thread.
using CefPageWindowOpener = std::function<void(const CefString& url, const CefString& title, os::HWND owner)>;
void CefSetPageWindowOpener(CefPageWindowOpener opener);

}  // namespace browser
