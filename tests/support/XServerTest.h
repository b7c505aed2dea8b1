#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "XvfbServer.h"

namespace testing_support {

// The private desktop that a suite's tests share.
struct Desktop {
  XvfbServer::WindowManager manager = XvfbServer::WindowManager::kNone;
  int width = 1280;
  int height = 800;
};

// The desktop most suites want: openbox, a manager that speaks EWMH.
inline constexpr Desktop kOpenboxDesktop{XvfbServer::WindowManager::kOpenbox};

// A fixture for tests against a private X server: one server (with the
// desktop's window manager) for the whole suite, since Xvfb and a manager
// take a while to start, and per test the probe, a client connection of the
// test's own that sees the screen as another program would.
//
//   class TrayTest : public testing_support::XServerTest<> {};  // no manager
//   class MenuTest : public testing_support::XServerTest<testing_support::kOpenboxDesktop> {};
//   constexpr testing_support::Desktop kLarge{XvfbServer::WindowManager::kI3, 1920, 1080};
//
// A suite over several desktops is a typed suite whose types are
// XServerTest<...> of each desktop. `Base` is the gtest fixture underneath
// (::testing::TestWithParam<T> for a value-parameterised suite). A suite that
// starts more per suite overrides SetUpTestSuite and calls this one first.
template <Desktop kDesktop = Desktop{}, class Base = ::testing::Test>
class XServerTest : public Base {
 public:
  static void SetUpTestSuite() {
    server_ = std::make_unique<XvfbServer>(
        kDesktop.manager, std::to_string(kDesktop.width) + "x" + std::to_string(kDesktop.height) + "x24");
  }
  static void TearDownTestSuite() { server_.reset(); }

 protected:
  void SetUp() override {
    ASSERT_TRUE(server_->IsRunning());
    probe_ = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(probe_, nullptr);
  }
  void TearDown() override {
    if (probe_ != nullptr) {
      XCloseDisplay(probe_);
      probe_ = nullptr;
    }
  }

  ::Display* probe_ = nullptr;

 private:
  static inline std::unique_ptr<XvfbServer> server_;
};

}  // namespace testing_support
