#include "SCefBrowser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "BrowserControlHarness.h"
#include "EventCefQuery.h"
#include "ProgramControlsSuite.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "WindowPixels.h"

namespace controls {
namespace {

using testing::BrowserControlHarness;
using testing::FixedRequest;
using testing::NotifyRecorder;
using testing::RecordingQueryCallback;
using testing_support::ToolkitEnvironment;

class SCefBrowserTest : public ProgramControlsSuite {
 protected:

  std::unique_ptr<BrowserControlHarness> MakeHarness(const std::string& attributes = "") {
    auto harness = std::make_unique<BrowserControlHarness>(*environment_, attributes);
    EXPECT_NE(harness->Host().Handle(), 0u);
    return harness;
  }

};


TEST_F(SCefBrowserTest, AnswersToItsClassNamesAndReadsItsFlagsBackAsOneOrZero) {
  SCefBrowser browser;
  EXPECT_TRUE(browser.IsClass("CefBrowser"));
  EXPECT_TRUE(browser.IsClass("SBaseBrowser"));
  EXPECT_TRUE(browser.IsClass("window"));
  EXPECT_FALSE(browser.IsClass("text"));

  struct Case {
    const char* name;
    const char* value;
    const char* readBack;
  };
  const Case cases[] = {
      {"NetHookRequest", "2", "1"},  {"NetHookRequest", "abc", "0"}, {"overflowxhidden", "1", "1"},
      {"OverflowXHidden", "0", "0"}, {"OVERFLOWYHIDDEN", "12x", "1"}, {"OverflowYHidden", "", "0"},
      {"OverflowYHidden", "00", "0"}, {"NetHookRequest", "99999999999999999999", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_TRUE(browser.SetAttribute(c.name, c.value));
    EXPECT_EQ(browser.GetAttribute(c.name), c.readBack);
  }
}

TEST_F(SCefBrowserTest, LoadMessageTakesANarrowOrAWideAddress) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  SCefBrowser& control = harness->Control();

  EXPECT_EQ(control.SSendMessage(kBrowserLoadUrl, reinterpret_cast<os::WPARAM>("http://a.test/1"), 0), 1);
  EXPECT_EQ(control.CurrentAddress(), L"http://a.test/1");
  EXPECT_EQ(control.SSendMessage(kBrowserLoadUrl, 0, reinterpret_cast<os::LPARAM>(L"http://b.test/页")), 1);
  EXPECT_EQ(control.CurrentAddress(), L"http://b.test/页");
  EXPECT_EQ(control.SSendMessage(kBrowserLoadUrl, 0, 0), 0);
  EXPECT_EQ(control.CurrentAddress(), L"http://b.test/页");

  EXPECT_EQ(harness->Calls().loads, (std::vector<std::string>{"http://a.test/1", "http://b.test/页"}));
}

TEST_F(SCefBrowserTest, AnAddressGivenBeforeTheBrowserLoadsWhenItArrives) {
  auto harness = MakeHarness();
  SCefBrowser& control = harness->Control();
  EXPECT_EQ(control.SSendMessage(kBrowserLoadUrl, reinterpret_cast<os::WPARAM>("http://early.test/"), 0), 1);
  EXPECT_TRUE(harness->Calls().loads.empty());

  harness->AttachBrowser();
  EXPECT_EQ(harness->Calls().loads, std::vector<std::string>{"http://early.test/"});
}

TEST_F(SCefBrowserTest, StopAndScriptNeedABrowser) {
  auto harness = MakeHarness();
  SCefBrowser& control = harness->Control();
  const char* script = "document.title = 'x'";
  EXPECT_EQ(control.SSendMessage(kBrowserStopLoad), 0);
  EXPECT_EQ(control.SSendMessage(kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&script)), 0);

  harness->AttachBrowser();
  EXPECT_EQ(control.SSendMessage(kBrowserStopLoad), 1);
  EXPECT_EQ(control.SSendMessage(kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&script)), 1);
  EXPECT_EQ(control.SSendMessage(kBrowserRunScript, 0, 0), 0);
  EXPECT_EQ(harness->Calls().stops, 1);
  ASSERT_EQ(harness->Calls().scripts.size(), 1u);
  EXPECT_EQ(harness->Calls().scripts[0].code, script);
  EXPECT_EQ(harness->Calls().scripts[0].scriptUrl, "");
  EXPECT_EQ(harness->Calls().scripts[0].startLine, 0);
}

// Runs `call` on a thread of its own (the runtime's IO thread) while the UI loop answers.
template <typename Call>
bool OnIoThread(ToolkitEnvironment& environment, Call call) {
  std::packaged_task<bool()> task(call);
  std::future<bool> result = task.get_future();
  std::thread io(std::move(task));
  environment.PumpUntil([&] { return result.wait_for(std::chrono::seconds{0}) == std::future_status::ready; });
  io.join();
  return result.get();
}

TEST_F(SCefBrowserTest, NotificationsReachTheNotifyWindowAndItsRepliesDecide) {
  auto harness = MakeHarness("NetHookRequest=\"1\"");
  harness->AttachBrowser();
  SCefBrowser& control = harness->Control();
  auto browser = std::shared_ptr<browser::CefBrowser>(&harness->Browser(), [](browser::CefBrowser*) {});
  const auto frame = harness->Browser().MainFrame();
  const auto request = std::make_shared<FixedRequest>("http://req.test/a", browser::TT_FORM_SUBMIT);

  // Each call and what it returns to the runtime for replies 1 and 0, and without a notify window.
  struct Case {
    const char* name;
    int code;
    std::string text;
    int value;
    std::function<bool()> call;
    bool withReplyOne;
    bool withReplyZero;
    bool withoutWindow;
  };
  const std::vector<Case> cases = {
      {"popup", 1, "http://pop.test/", 0,
       [&] { return control.OnBeforePopup(browser, frame, "http://pop.test/", "", browser::WOD_NEW_POPUP, true); },
       false, true, false},
      {"before browse", 2, "http://req.test/a", browser::TT_FORM_SUBMIT,
       [&] { return control.OnBeforeBrowse(browser, frame, request, false); }, false, true, false},
      {"address", 3, "http://addr.test/", 0,
       [&] {
         control.OnAddressChange(browser, frame, "http://addr.test/");
         return false;
       },
       false, false, false},
      {"load end", 4, "http://addr.test/", 404,
       [&] {
         control.OnLoadEnd(browser, frame, 404);
         return false;
       },
       false, false, false},
      {"resource", 5, "http://req.test/a", 0,
       [&] { return OnIoThread(*environment_, [&] { return control.OnBeforeResourceLoad(browser, frame, request); }); },
       true, false, false},
      {"response", 6, "http://req.test/a", 0,
       [&] {
         return OnIoThread(*environment_, [&] { return control.OnResourceResponse(browser, frame, request, nullptr); });
       },
       false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const os::LRESULT reply : {1, 0}) {
      NotifyRecorder recorder;
      recorder.SetReply(reply);
      EXPECT_EQ(control.SSendMessage(kBrowserSetNotify, recorder.Handle(), 9), 1);
      EXPECT_EQ(c.call(), reply != 0 ? c.withReplyOne : c.withReplyZero);
      const auto notices = recorder.Notices();
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].code, c.code);
      EXPECT_EQ(notices[0].id, 9);
      EXPECT_EQ(notices[0].text, c.text);
      EXPECT_EQ(notices[0].value, c.value);
    }
    control.SSendMessage(kBrowserSetNotify, 0, 0);
    EXPECT_EQ(c.call(), c.withoutWindow);
  }
  EXPECT_EQ(control.CurrentAddress(), L"http://addr.test/");
}

// A notice from the IO thread is handed to the notify window's thread; when
// that window goes first, the request goes on as without one, and the IO
// thread is not left waiting.
TEST_F(SCefBrowserTest, AResourceNoticeWhoseNotifyWindowGoesMeanwhileLetsTheRequestGoOn) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  SCefBrowser& control = harness->Control();
  auto recorder = std::make_unique<NotifyRecorder>();
  recorder->SetReply(1);  // would cancel
  control.SSendMessage(kBrowserSetNotify, recorder->Handle(), 0);
  const auto request = std::make_shared<FixedRequest>("http://req.test/c", browser::TT_LINK);

  std::atomic<bool> isAsking{false};
  std::atomic<bool> isDone{false};
  std::atomic<bool> isCancelled{true};
  std::thread io([&] {
    isAsking = true;
    isCancelled = control.OnBeforeResourceLoad(nullptr, nullptr, request);
    isDone = true;
  });
  EXPECT_TRUE(testing_support::WaitFor([&] { return isAsking.load(); }));
  recorder.reset();
  EXPECT_TRUE(environment_->PumpUntil([&] { return isDone.load(); }));
  io.join();
  EXPECT_FALSE(isCancelled);
}

TEST_F(SCefBrowserTest, ResourceResponsesAreReportedOnlyWithTheNetHook) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  NotifyRecorder recorder;
  harness->Control().SSendMessage(kBrowserSetNotify, recorder.Handle(), 0);
  const auto request = std::make_shared<FixedRequest>("http://req.test/b", browser::TT_LINK);
  EXPECT_FALSE(harness->Control().OnResourceResponse(nullptr, nullptr, request, nullptr));
  EXPECT_TRUE(recorder.Notices().empty());
}

TEST_F(SCefBrowserTest, DestroyingTheControlForgetsTheNotifyWindowAndLeavesTheHandler) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  SCefBrowser& control = harness->Control();
  NotifyRecorder recorder;
  control.SSendMessage(kBrowserSetNotify, recorder.Handle(), 3);
  const auto handler = control.GetClientHandler();

  control.NotifyDestroy();
  EXPECT_EQ(control.NotifyWindow(), 0u);
  handler->OnAddressChange(handler->GetBrowser(), nullptr, "http://after.test/");
  EXPECT_NE(control.CurrentAddress(), L"http://after.test/");
  EXPECT_TRUE(recorder.Notices().empty());
}

TEST_F(SCefBrowserTest, MainFrameLoadsHideTheScrollBarsTheAttributesAskFor) {
  struct Case {
    const char* attributes;
    const char* script;
  };
  const Case cases[] = {
      {"OverflowXHidden=\"1\" OverflowYHidden=\"1\"", "document.body.style.overflow = 'hidden'"},
      {"OverflowXHidden=\"1\"", "document.body.style.overflowX = 'hidden'"},
      {"OverflowYHidden=\"1\"", "document.body.style.overflowY = 'hidden'"},
      {"OverflowXHidden=\"0\" OverflowYHidden=\"0\"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto harness = MakeHarness(c.attributes);
    harness->AttachBrowser();
    NotifyRecorder recorder;
    harness->Control().SSendMessage(kBrowserSetNotify, recorder.Handle(), 0);

    harness->Control().OnLoadEnd(nullptr, harness->Browser().SubFrame(), 200);
    EXPECT_TRUE(harness->Calls().scripts.empty());
    EXPECT_TRUE(recorder.Notices().empty());

    harness->Control().OnLoadEnd(nullptr, harness->Browser().MainFrame(), 200);
    if (c.script == nullptr) {
      EXPECT_TRUE(harness->Calls().scripts.empty());
    } else {
      ASSERT_EQ(harness->Calls().scripts.size(), 1u);
      EXPECT_EQ(harness->Calls().scripts[0].code, c.script);
    }
    ASSERT_EQ(recorder.Notices().size(), 1u);
    EXPECT_EQ(recorder.Notices()[0].code, 4);
  }
}

TEST_F(SCefBrowserTest, PageQueriesAreAnsweredAsTheSubscriberSays) {
  struct Case {
    const char* name;
    bool isSubscribed;
    int errorCode;
    std::optional<std::wstring> response;
    bool isSuccess;
    std::string text;
  };
  const Case cases[] = {
      {"failure with text", true, 5, L"坏了", false, "坏了"},
      {"failure without text", true, 7, std::nullopt, false, ""},
      {"success with text", true, 0, L"{\"ok\":1}", true, "{\"ok\":1}"},
      {"success without text", true, 0, std::nullopt, true, ""},
      {"no subscriber", false, 0, std::nullopt, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCefBrowser control;
    std::wstring seenQuery;
    if (c.isSubscribed) {
      control.SubscribeEvent(kEventCefQuery, [&](toolkit::EventArgs& args) {
        auto& query = static_cast<EventCefQuery&>(args);
        seenQuery = query.query;
        query.response = c.response;
        query.errorCode = c.errorCode;
        return true;
      });
    }
    for (const bool isPersistent : {false, true}) {
      const auto callback = std::make_shared<RecordingQueryCallback>();
      EXPECT_TRUE(control.OnQuery(nullptr, nullptr, 1, "open:地图", isPersistent, callback));
      ASSERT_EQ(callback->answers.size(), 1u);
      EXPECT_EQ(callback->answers[0].isSuccess, c.isSuccess);
      EXPECT_EQ(callback->answers[0].errorCode, c.errorCode);
      EXPECT_EQ(callback->answers[0].text, c.text);
    }
    EXPECT_EQ(seenQuery, c.isSubscribed ? L"open:地图" : L"");
  }
}

// A page picture of the control's size: the left half opaque red, the right half transparent.
std::vector<std::uint32_t> HalfRedPage(std::uint32_t left = 0xFFFF0000) {
  const os::SIZE size = BrowserControlHarness::kControlSize;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy), 0);
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx / 2; ++x) {
      pixels[static_cast<std::size_t>(y * size.cx + x)] = left;
    }
  }
  return pixels;
}

TEST_F(SCefBrowserTest, RuntimePaintsReachTheScreenAtOnceOverTheHostBackground) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  ASSERT_TRUE(harness->Show());
  const os::HWND window = harness->Host().Handle();
  const os::POINT red{BrowserControlHarness::kControlTopLeft.x + 100, BrowserControlHarness::kControlTopLeft.y + 100};
  const os::POINT clear{BrowserControlHarness::kControlTopLeft.x + 500, BrowserControlHarness::kControlTopLeft.y + 100};
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return testing_support::ReadWindowPixel(window, red.x, red.y) == BrowserControlHarness::kHostBackground; }))
      << std::hex << testing_support::ReadWindowPixel(window, red.x, red.y).value_or(0xDEAD);

  const std::vector<std::uint32_t> page = HalfRedPage();
  const os::SIZE size = BrowserControlHarness::kControlSize;
  harness->Control().OnPaint(nullptr, browser::PET_VIEW, {}, page.data(), size.cx, size.cy);

  // No loop turn runs here: the pixels can only come from the direct drawing.
  EXPECT_FALSE(harness->Host().Canvas().IsDirty());
  EXPECT_TRUE(testing_support::WaitFor(
      [&] { return testing_support::ReadWindowPixel(window, red.x, red.y) == 0xFF0000u; }, std::chrono::seconds{5}));
  EXPECT_EQ(testing_support::ReadWindowPixel(window, clear.x, clear.y), BrowserControlHarness::kHostBackground);
  // Outside the control the host stays as it was.
  EXPECT_EQ(testing_support::ReadWindowPixel(window, 5, 5), BrowserControlHarness::kHostBackground);
}

TEST_F(SCefBrowserTest, AToolkitPaintAsksTheRuntimeAndShowsThePagePicture) {
  auto harness = MakeHarness();
  harness->AttachBrowser();
  ASSERT_TRUE(harness->Show());
  const os::SIZE size = BrowserControlHarness::kControlSize;
  const std::vector<std::uint32_t> green = HalfRedPage(0xFF00FF00);
  harness->Browser().Host().onInvalidate = [&](browser::cef_paint_element_type_t type) {
    harness->Control().OnPaint(nullptr, type, {}, green.data(), size.cx, size.cy);
  };
  harness->Calls().invalidates.clear();

  harness->Host().InvalidateRect({0, 0, 640, 480});
  harness->Host().UpdateNow();

  EXPECT_EQ(harness->Calls().invalidates, std::vector<browser::cef_paint_element_type_t>{browser::PET_VIEW});
  const os::POINT topLeft = BrowserControlHarness::kControlTopLeft;
  EXPECT_EQ(ToolkitEnvironment::PixelAt(harness->Host().Canvas(), topLeft.x + 100, topLeft.y + 100),
            (toolkit::Color{0, 255, 0, 255}));
  EXPECT_EQ(ToolkitEnvironment::PixelAt(harness->Host().Canvas(), topLeft.x + 500, topLeft.y + 100),
            (toolkit::Color{0x30, 0x60, 0xC0, 255}));
  EXPECT_TRUE(testing_support::WaitFor([&] {
    return testing_support::ReadWindowPixel(harness->Host().Handle(), topLeft.x + 100, topLeft.y + 100) == 0x00FF00u;
  }));
  cairo_surface_write_to_png(harness->Host().Canvas().Surface(),
                             ToolkitEnvironment::ScreenshotPath("browser_control.png").c_str());
}

}  // namespace
}  // namespace controls
