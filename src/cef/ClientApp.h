#pragma once

#include "CefApp.h"

namespace cef {

// Which process of the program this is, by its command line's "type" switch.
enum class ProcessKind { kBrowser, kRenderer, kOther };

ProcessKind ProcessKindOf(const browser::CefCommandLine& commandLine);

// The application object of this process: a ClientAppBrowser for the
// browser process, a ClientAppRender for a renderer, none for the others.
browser::CefRefPtr<browser::CefApp> CreateProcessApp(int argc, const char* const* argv);

// The base of the browser process's application object. No custom scheme
// is declared to the engine, so cookies of custom schemes are never stored.
class ClientApp : public browser::CefApp {};

}  // namespace cef
