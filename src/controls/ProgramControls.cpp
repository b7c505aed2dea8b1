#include "ProgramControls.h"

#include "GameBtn.h"
#include "SCefBrowser.h"
#include "SCheckBoxEx.h"
#include "SShellTray.h"

namespace emberwatch {

void RegisterProgramControls(toolkit::ObjectFactory& factory) {
  factory.RegisterWindowClass<SShellTray>();
  factory.RegisterWindowClass<SCheckBoxEx>();
  factory.RegisterWindowClass<GameBtn>();
  factory.RegisterWindowClass<SCefBrowser>();
}

}  // namespace emberwatch
