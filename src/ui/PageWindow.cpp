#include "PageWindow.h"

#include "BrowserMessages.h"
#include "TextConversion.h"

namespace ui {

namespace {
constexpr std::string_view kBrowserName = "page_browser";
}  // namespace

PageWindow::PageWindow() : SHostWnd("LAYOUT:xml_page_window") {}

bool PageWindow::Open(const std::string& url, const std::string& title, os::HWND owner) {
  // Over the dialog it came from, which is over the game.
  if (Create(owner, 0, owner != 0 ? os::WS_EX_TOPMOST : 0, 0, 0, 0, 0) == 0) {
    return false;
  }
  SetTitle(title);
  CenterWindow();
  ShowWindow(os::SW_SHOW);
  if (toolkit::SWindow* browser = FindChildByName(kBrowserName)) {
    const std::wstring address = os::Utf8ToWide(url);
    browser->SSendMessage(controls::kBrowserLoadUrl, 0, reinterpret_cast<os::LPARAM>(address.c_str()));
  }
  return true;
}

void PageWindow::OnClose() {
  SHostWnd::OnClose();
  if (onClosed_) {
    onClosed_();
  }
}

}  // namespace ui
