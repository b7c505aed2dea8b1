#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BrowserControlHarness.h"
#include "CefRuntime.h"
#include "EventCefQuery.h"
#include "PageServer.h"
#include "ProgramControlsSuite.h"
#include "TempDir.h"
#include "TestBrowserRuntime.h"
#include "TextConversion.h"
#include "WindowPixels.h"
#include "WindowThread.h"

namespace controls {
namespace {

using testing::BrowserControlHarness;

// Red on the left half, green at the top of the right half, nothing (the
// host shows through) below it; a text box; every click reported.
constexpr const char* kPage = R"(<!doctype html>
<html><head><style>
  html, body { margin: 0; background: transparent; }
  #red { position: absolute; left: 0; top: 0; width: 300px; height: 450px; background: #ff0000; }
  #green { position: absolute; left: 300px; top: 0; width: 300px; height: 150px; background: #00ff00; }
  #box { position: absolute; left: 320px; top: 380px; width: 200px; height: 30px; }
</style></head><body>
<div id="red"></div><div id="green"></div><input id="box">
<script>
  var events = [];
  document.addEventListener('mousedown', function (e) { events.push('down' + e.detail + '@' + e.clientX + ',' + e.clientY); });
  document.addEventListener('dblclick', function () { events.push('dbl'); });
  function report() { cefQuery({request: 'events:' + events.join(' ') + '|box:' + document.getElementById('box').value}); }
</script></body></html>)";

// The control in a host window with the real runtime over headless Chromium.
class SCefBrowserPageTest : public ProgramControlsSuite {
 protected:
  static void SetUpTestSuite() {
    ProgramControlsSuite::SetUpTestSuite();
    folder_ = new testing_support::TempDir();
    server_ = new browser_test::PageServer();
    server_->Serve("/page.html", kPage);
    runtime_ = new testing_support::TestBrowserRuntime(environment_->App().Loop(), folder_->Path());
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete server_;
    delete folder_;
    ProgramControlsSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ProgramControlsSuite::SetUp();
    ASSERT_TRUE(runtime_->IsStarted());
    harness_ = std::make_unique<BrowserControlHarness>(*environment_);
    harness_->Control().SubscribeEvent(kEventCefQuery, [this](toolkit::EventArgs& args) {
      reports_.push_back(os::WideToUtf8(static_cast<EventCefQuery&>(args).query));
      return true;
    });
    ASSERT_TRUE(environment_->PumpUntil([&] { return Handler().GetBrowser() != nullptr; }, kDeadline));
    ASSERT_TRUE(harness_->Show());
    const std::string url = server_->Url("/page.html");
    harness_->Control().SSendMessage(kBrowserLoadUrl, reinterpret_cast<os::WPARAM>(url.c_str()), 0);
    ASSERT_TRUE(WaitForPixel({100, 100}, 0xFF0000));
  }
  void TearDown() override {
    environment_->App().SetUserScale(100);
    harness_.reset();
    // The page goes with its control.
    environment_->PumpUntil([] { return false; }, std::chrono::milliseconds{200});
  }

  cef::SWebViewHandler& Handler() { return *harness_->Control().GetClientHandler(); }

  // Pumps the loop until the host window shows `rgb` at a control point.
  bool WaitForPixel(os::POINT point, std::uint32_t rgb) {
    return WaitForScreenPixel(
        {BrowserControlHarness::kControlTopLeft.x + point.x, BrowserControlHarness::kControlTopLeft.y + point.y}, rgb);
  }
  // The same at a pixel of the host window on the screen.
  bool WaitForScreenPixel(os::POINT at, std::uint32_t rgb) {
    return environment_->PumpUntil(
        [&] { return testing_support::ReadWindowPixel(harness_->Host().Handle(), at.x, at.y) == rgb; }, kDeadline);
  }

  // Asks the page until what it saw (as it reports it through a query)
  // contains `text`, or the deadline passes.
  bool WaitForReport(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    const char* script = "report()";
    while (std::chrono::steady_clock::now() < end) {
      const std::size_t before = reports_.size();
      harness_->Control().SSendMessage(kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&script));
      environment_->PumpUntil([&] { return reports_.size() > before; }, std::chrono::seconds{2});
      if (reports_.size() > before && reports_.back().find(text) != std::string::npos) {
        return true;
      }
    }
    ADD_FAILURE() << "last report: " << (reports_.empty() ? std::string("none") : reports_.back());
    return false;
  }

  void Click(os::POINT point) {
    harness_->SendMouse(os::WM_LBUTTONDOWN, point, os::MK_LBUTTON);
    harness_->SendMouse(os::WM_LBUTTONUP, point);
  }

  static constexpr std::chrono::seconds kDeadline{30};
  static testing_support::TempDir* folder_;
  static browser_test::PageServer* server_;
  static testing_support::TestBrowserRuntime* runtime_;
  std::unique_ptr<BrowserControlHarness> harness_;
  std::vector<std::string> reports_;
};

testing_support::TempDir* SCefBrowserPageTest::folder_ = nullptr;
browser_test::PageServer* SCefBrowserPageTest::server_ = nullptr;
testing_support::TestBrowserRuntime* SCefBrowserPageTest::runtime_ = nullptr;

TEST_F(SCefBrowserPageTest, ThePageShowsInTheControlOverTheHostBackground) {
  EXPECT_TRUE(WaitForPixel({450, 50}, 0x00FF00));
  EXPECT_TRUE(WaitForPixel({450, 250}, BrowserControlHarness::kHostBackground));
  // Outside the control the host is untouched.
  EXPECT_EQ(testing_support::ReadWindowPixel(harness_->Host().Handle(), 5, 5), BrowserControlHarness::kHostBackground);
}

// At a new scale the page fills the control at the screen's pixels: the
// edge between red and green lies where the host's scale puts it (an engine
// started at the old scale paints at that one, its picture scaled; blended
// pixels at most at the edge itself), and a click lands where the page
// shows it.
TEST_F(SCefBrowserPageTest, AtANewScaleThePageKeepsItsPlaceAndTakesClicksWhereItShows) {
  environment_->App().SetUserScale(200);
  constexpr os::POINT kTopLeft = BrowserControlHarness::kControlTopLeft;
  constexpr int kRow = 2 * (kTopLeft.y + 75);
  constexpr int kEdge = 2 * (kTopLeft.x + 300);
  EXPECT_TRUE(WaitForScreenPixel({kEdge - 2, kRow}, 0xFF0000));
  EXPECT_TRUE(WaitForScreenPixel({kEdge + 1, kRow}, 0x00FF00));
  EXPECT_TRUE(WaitForScreenPixel({2 * (kTopLeft.x + 450), 2 * (kTopLeft.y + 250)}, BrowserControlHarness::kHostBackground));
  EXPECT_TRUE(WaitForScreenPixel({2 * kTopLeft.x - 1, kRow}, BrowserControlHarness::kHostBackground));
  Click({100, 100});
  EXPECT_TRUE(WaitForReport("down1@100,100"));
}

TEST_F(SCefBrowserPageTest, ClicksDoubleClicksAndTypedTextReachThePage) {
  Click({50, 60});
  EXPECT_TRUE(WaitForReport("down1@50,60"));

  harness_->Desktop().nowMs += 10'000;
  Click({100, 120});
  harness_->Desktop().nowMs += 100;
  Click({100, 120});
  EXPECT_TRUE(WaitForReport("down2@100,120 dbl"));

  Click({400, 395});
  for (const wchar_t character : std::wstring(L"ab中")) {
    harness_->SendToHost(os::WM_CHAR, static_cast<os::WPARAM>(character), 0);
  }
  EXPECT_TRUE(WaitForReport("|box:ab中"));
}

// The runtime's IO thread asks the control about a resource while the
// control is destroyed: the destruction returns only once that call has left
// the control. The notify window lives on a thread of its own and holds the
// question until the UI thread serves its loop again.
TEST_F(SCefBrowserPageTest, DestroyingTheControlWaitsForTheRuntimesCallInsideIt) {
  std::promise<void> release;
  std::atomic<bool> isHolding{false};
  std::atomic<bool> isAnswered{false};
  testing_support::WindowThread notifyWindow(
      [&isHolding, &isAnswered, released = release.get_future().share()](os::HWND, os::UINT message,
                                                                         os::WPARAM wParam, os::LPARAM lParam) {
        const auto* record = reinterpret_cast<const BrowserNotifyRecord*>(wParam);
        const auto* detail = reinterpret_cast<const BrowserNotifyDetail*>(lParam);
        if (message == UM_BROWSER_NOTIFY &&
            record->code == static_cast<std::int32_t>(BrowserNotifyCode::kBeforeResourceLoad) &&
            std::string_view(detail->text).ends_with("/held.txt")) {
          isHolding = true;
          released.wait_for(kDeadline);
          isAnswered = true;
        }
        return os::LRESULT{0};
      });
  harness_->Control().SSendMessage(kBrowserSetNotify, notifyWindow.Handle(), 0);
  const char* script = "fetch('/held.txt')";
  harness_->Control().SSendMessage(kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&script));
  ASSERT_TRUE(environment_->PumpUntil([&] { return isHolding.load(); }, kDeadline));

  browser::CefPostTask([&release] { release.set_value(); });
  harness_.reset();
  EXPECT_TRUE(isAnswered);
  environment_->PumpUntil([&] { return isAnswered.load(); }, kDeadline);
}

}  // namespace
}  // namespace controls
