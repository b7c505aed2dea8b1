#pragma once

#include "ObjectFactory.h"

namespace controls {

// Registers the program's own controls under their layout tags:
// "shellnotifyicon" (SShellTray), "checkex" (SCheckBoxEx), "GameBtn"
// (GameBtn) and "CefBrowser" (SCefBrowser). Loop thread, before the first layout that uses them is loaded.
void RegisterProgramControls(toolkit::ObjectFactory& factory);

}  // namespace controls
