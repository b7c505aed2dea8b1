#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PageWindow.h"

namespace ui {

// The page windows the browser runtime asks the program to show (a page's
// source, the developer tools). Owns them; windows the user closed are
// let go at the next opening. UI thread only.
class PageWindows {
 public:
  void Open(const std::string& url, const std::string& title, os::HWND owner);

 private:
  std::vector<std::unique_ptr<PageWindow>> windows_;
};

}  // namespace ui
