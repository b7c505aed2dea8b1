#pragma once

#include <filesystem>

#include "CefRuntime.h"
#include "MessageLoop.h"

namespace testing_support {

// The browser runtime over headless Chromium for a suite of tests, pumped by
// the suite's message loop, with its profile and log in `folder`. Ends the
// runtime when destroyed. The loop's thread only.
class TestBrowserRuntime {
 public:
  TestBrowserRuntime(os::MessageLoop& loop, const std::filesystem::path& folder) : loop_(loop) {
    loop_.SetIdleHandler([] { browser::cef_do_message_loop_work(); });
    browser::CefSettings settings;
    settings.windowless_rendering_enabled = true;
    settings.cache_path = (folder / "profile").string();
    settings.log_file = (folder / "web.log").string();
    isStarted_ = browser::CefInitialize(browser::CefMainArgs{}, settings, nullptr, nullptr);
  }
  ~TestBrowserRuntime() {
    if (isStarted_) {
      browser::CefShutdown();
    }
    loop_.SetIdleHandler(nullptr);
  }
  TestBrowserRuntime(const TestBrowserRuntime&) = delete;
  TestBrowserRuntime& operator=(const TestBrowserRuntime&) = delete;

  bool IsStarted() const { return isStarted_; }

 private:
  os::MessageLoop& loop_;
  bool isStarted_ = false;
};

}  // namespace testing_support
