#include "SShellTrayMsgWnd.h"

#include "WindowApi.h"

namespace controls {

std::unique_ptr<SShellTrayMsgWnd> SShellTrayMsgWnd::Create(IShellTrayListener& listener) {
  std::unique_ptr<SShellTrayMsgWnd> window(new SShellTrayMsgWnd(listener));
  window->hwnd_ = os::CreateMessageWindow([target = window.get()](os::HWND, os::UINT message, os::WPARAM wParam,
                                                                 os::LPARAM lParam) {
    return target->OnMessage(message, wParam, lParam);
  });
  return window->hwnd_ != 0 ? std::move(window) : nullptr;
}

SShellTrayMsgWnd::~SShellTrayMsgWnd() { os::DestroyWindow(hwnd_); }

os::LRESULT SShellTrayMsgWnd::OnMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  if (message == os::WM_TIMER && wParam == kAnimationTimer) {
    listener_.OnNextFrame();
  } else if (message == kCallbackMessage) {
    // The listener may destroy this window; nothing here is touched afterwards.
    listener_.OnTrayNotify(message, wParam, lParam);
  }
  return 0;
}

}  // namespace controls
