#include "ProgramControls.h"

#include "GameBtn.h"
#include "SCheckBoxEx.h"
#include "SShellTray.h"

namespace emberwatch {

void RegisterProgramControls(toolkit::ObjectFactory& factory) {
  factory.RegisterWindowClass<SShellTray>();
  factory.RegisterWindowClass<SCheckBoxEx>();
  factory.RegisterWindowClass<GameBtn>();
}

}  // namespace emberwatch
