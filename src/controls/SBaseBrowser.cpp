#include "SBaseBrowser.h"

#include <cctype>

#include "TextConversion.h"
#include "WindowApi.h"

namespace controls {

namespace {

// An unsigned decimal number's truth: any non-zero digit among the leading
// digits (so no value is too long); text that is no number is 0.
bool ParseFlag(std::string_view value) {
  for (const char character : value) {
    if (std::isdigit(static_cast<unsigned char>(character)) == 0) {
      return false;
    }
    if (character != '0') {
      return true;
    }
  }
  return false;
}

}  // namespace

SBaseBrowser::SBaseBrowser() {
  RegisterFlag("NetHookRequest", isNetHook_);
  RegisterFlag("OverflowXHidden", isOverflowXHidden_);
  RegisterFlag("OverflowYHidden", isOverflowYHidden_);
}

void SBaseBrowser::RegisterFlag(const char* name, std::atomic<bool>& flag) {
  attributes_.Add(
      name,
      [&flag](std::string_view value) {
        flag = ParseFlag(value);
        return true;
      },
      [&flag] { return std::string(flag ? "1" : "0"); }, toolkit::AttributeTable::NameMatch::kIgnoreCase);
}

bool SBaseBrowser::ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) {
  if (message != kBrowserSetNotify) {
    return SWindow::ProcessSwndMessage(message, wParam, lParam, result);
  }
  notifyWindow_ = static_cast<os::HWND>(wParam);
  notifyId_ = static_cast<int>(lParam);
  result = 1;
  return true;
}

void SBaseBrowser::OnDestroy() {
  notifyWindow_ = 0;
  notifyId_ = 0;
  SWindow::OnDestroy();
}

std::optional<os::LRESULT> SBaseBrowser::Notify(BrowserNotifyCode code, std::string_view text, int value) const {
  const os::HWND window = notifyWindow_;
  if (window == 0) {
    return std::nullopt;
  }
  // The record lives on the notify window's thread for the time of the
  // message: from the runtime's IO thread only its content crosses over.
  return os::SendTask(window, [window, code, id = notifyId_.load(), narrow = os::WideToAnsi(os::Utf8ToWide(text)),
                               value] {
    BrowserNotifyRecord record{static_cast<std::int32_t>(code), id, {narrow.c_str(), value}};
    return os::SendMessage(window, UM_BROWSER_NOTIFY, reinterpret_cast<os::WPARAM>(&record),
                           reinterpret_cast<os::LPARAM>(&record.detail));
  });
}

}  // namespace controls
