#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "BrowserMessages.h"
#include "SWindow.h"

namespace controls {

// The base of the browser controls: the notify window that hears about
// pop-ups, navigation, loads and resource requests (UM_BROWSER_NOTIFY), and
// the layout attributes NetHookRequest (report resource responses),
// OverflowXHidden and OverflowYHidden (hide the page's scroll bars). The
// attributes take an unsigned decimal number (non-zero is on; text that is
// no number is 0), names in any case, and read back as "1" or "0".
//
//   browser->SSendMessage(kBrowserSetNotify, dialogHwnd, 0);  // 1
//
// UI thread; the notify fields are also read (never written) by the
// runtime's IO thread.
class SBaseBrowser : public toolkit::SWindow {
 public:
  static constexpr std::string_view kClassName = "SBaseBrowser";

  SBaseBrowser();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }
  bool ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;
  void OnDestroy() override;

  os::HWND NotifyWindow() const { return notifyWindow_; }
  bool IsNetHookOn() const { return isNetHook_; }
  bool IsOverflowXHidden() const { return isOverflowXHidden_; }
  bool IsOverflowYHidden() const { return isOverflowYHidden_; }

 protected:
  // Sends the notify window `code` with `text` (UTF-8, handed over in the
  // process locale) and `value` on the window's thread, and waits for its
  // reply (0 when the window goes first); none without a notify window.
  // Any thread.
  std::optional<os::LRESULT> Notify(BrowserNotifyCode code, std::string_view text, int value) const;

 private:
  void RegisterFlag(const char* name, std::atomic<bool>& flag);

  std::atomic<os::HWND> notifyWindow_ = 0;
  std::atomic<int> notifyId_ = 0;
  std::atomic<bool> isNetHook_ = false;
  std::atomic<bool> isOverflowXHidden_ = false;
  std::atomic<bool> isOverflowYHidden_ = false;
};

}  // namespace controls
