#pragma once

#include <functional>
#include <string>

#include "SHostWnd.h"

namespace ui {

// A top-level window that shows one web page in a browser control filling
// it: the page viewer's window, and the windows that show a page's source
// or the developer tools. Closing it destroys the window.
//
//   PageWindow window;
//   window.Open("http://127.0.0.1:47804/tools/dist/index.html?type=helltide", "Emberwatch", 0);
//
// UI thread only.
class PageWindow : public toolkit::SHostWnd {
 public:
  PageWindow();

  // Makes the window (staying on top of `owner` when it is not 0), titled
  // `title`, shows it and loads `url`. False when the window cannot be made.
  bool Open(const std::string& url, const std::string& title, os::HWND owner);
  // Runs `onClosed` once the user has closed the window.
  void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

 protected:
  void OnClose() override;

 private:
  std::function<void()> onClosed_;
};

}  // namespace ui
