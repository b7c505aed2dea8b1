// Escape in a loaded page is the dialog's, not the page's: it goes to the
// window the page's host window belongs to.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MessageLoop.h"
#include "RecordingBrowser.h"
#include "SWebViewHandler.h"
#include "WindowApi.h"
#include "XvfbServer.h"

// Last: Xlib's macros (None, Status ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cef {
namespace {

struct Received {
  os::UINT message;
  os::WPARAM wParam;
  os::LPARAM lParam;
};

TEST(EscapeTest, ALoadedPageHandsEscapeToItsHostsOwner) {
  testing_support::XvfbServer server;
  ASSERT_TRUE(server.IsRunning());
  ::Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const ::Window root = DefaultRootWindow(display);
  const ::Window owner = XCreateSimpleWindow(display, root, 0, 0, 300, 200, 0, 0, 0);
  const ::Window host = XCreateSimpleWindow(display, root, 20, 20, 200, 100, 0, 0, 0);
  XSetTransientForHint(display, host, owner);
  XSync(display, False);

  os::MessageLoop loop;
  std::vector<Received> received;
  ASSERT_TRUE(os::RegisterWindow(owner, [&](os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    return os::LRESULT{0};
  }));
  const auto browser = std::make_shared<testing_support::RecordingBrowser>();
  browser->Host().windowHandle = host;
  const auto handler = std::make_shared<SWebViewHandler>();
  handler->OnAfterCreated(browser);

  browser::CefKeyEvent escape;
  escape.type = browser::KEYEVENT_RAWKEYDOWN;
  escape.windows_key_code = 27;
  EXPECT_FALSE(handler->OnPreKeyEvent(browser, escape, nullptr));  // the page has not loaded yet
  handler->OnLoadEnd(browser, browser->MainFrame(), 200);
  EXPECT_TRUE(handler->OnPreKeyEvent(browser, escape, nullptr));

  os::PostQuitMessage(0);
  loop.Run();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, os::WM_KEYDOWN);
  EXPECT_EQ(received[0].wParam, os::VK_ESCAPE);
  EXPECT_EQ(received[0].lParam, 0);
  os::DestroyWindow(owner);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace cef
