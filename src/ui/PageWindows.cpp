#include "PageWindows.h"

#include "WindowApi.h"

namespace ui {

void PageWindows::Open(const std::string& url, const std::string& title, os::HWND owner) {
  std::erase_if(windows_, [](const std::unique_ptr<PageWindow>& window) { return !os::IsWindow(window->Handle()); });
  auto window = std::make_unique<PageWindow>();
  if (window->Open(url, title, owner)) {
    windows_.push_back(std::move(window));
  }
}

}  // namespace ui
