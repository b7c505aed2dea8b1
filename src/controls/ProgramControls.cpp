#include "ProgramControls.h"

#include "GameBtn.h"
#include "SCefBrowser.h"
#include "SCheckBoxEx.h"
#include "SShellTray.h"

namespace controls {

void RegisterProgramControls(toolkit::ObjectFactory& factory) {
  factory.RegisterWindowClass<SShellTray>();
  factory.RegisterWindowClass<SCheckBoxEx>();
  factory.RegisterWindowClass<GameBtn>();
  factory.RegisterWindowClass<SCefBrowser>();
}

}  // namespace controls
