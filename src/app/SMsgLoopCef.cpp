#include "SMsgLoopCef.h"

#include "CefRuntime.h"

namespace app {

void SMsgLoopCef::OnIdle() {
  browser::cef_do_message_loop_work();
  toolkit::SMessageLoop::OnIdle();
}

}  // namespace app
