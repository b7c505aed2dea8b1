#include "SWebViewHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MainContextImpl.h"
#include "ReadFile.h"
#include "RotatingLog.h"
#include "RecordingBrowser.h"
#include "TempDir.h"

namespace cef {
namespace {

namespace fs = std::filesystem;
using testing_support::RecordingBrowser;
using Loads = std::vector<std::string>;

class QuotaAnswer : public browser::CefRequestCallback {
 public:
  void Continue(bool allow) override { granted = allow; }
  void Cancel() override { granted = false; }
  std::optional<bool> granted;
};

using testing_support::ReadFile;

// A handler with a runtime context whose current folder is a fresh one, and
// a recording browser it believes it created.
class SWebViewHandlerTest : public ::testing::Test {
 protected:
  SWebViewHandlerTest() : previous_(fs::current_path()) {
    fs::current_path(folder_.Path());
    context_ = std::make_unique<MainContextImpl>();
    handler_ = std::make_shared<SWebViewHandler>();
    handler_->OnAfterCreated(browser_);
  }
  ~SWebViewHandlerTest() override { fs::current_path(previous_); }

  testing_support::TempDir folder_;
  fs::path previous_;
  std::unique_ptr<MainContextImpl> context_;
  std::shared_ptr<SWebViewHandler> handler_;
  std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
};

TEST_F(SWebViewHandlerTest, ConsoleMessagesAreAppendedAsFourLineRecords) {
  EXPECT_FALSE(handler_->OnConsoleMessage(browser_, "dropped", "", 1));  // no log folder yet
  fs::create_directory(folder_ / "log");
  EXPECT_FALSE(handler_->OnConsoleMessage(browser_, "hello", "", 0));
  EXPECT_FALSE(handler_->OnConsoleMessage(browser_, "second", "http://a.test/app.js", 42));
  EXPECT_EQ(ReadFile(folder_ / "log" / "console.log"),
            "Message: hello\r\nSource: \r\nLine: 0\r\n-----------------------\r\n"
            "Message: second\r\nSource: http://a.test/app.js\r\nLine: 42\r\n-----------------------\r\n");
}

TEST_F(SWebViewHandlerTest, AConsoleFloodFillsTheLogAndOneOlderFileAndNoMore) {
  fs::create_directory(folder_ / "log");
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 6; ++i) {
    handler_->OnConsoleMessage(browser_, big + std::to_string(i), "", i);
  }
  const fs::path log = folder_ / "log" / "console.log";
  const fs::path older = folder_ / "log" / "console.log.1";
  EXPECT_LE(fs::file_size(log), os::RotatingLog::kMaxBytes);
  EXPECT_LE(fs::file_size(older), os::RotatingLog::kMaxBytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "log"), fs::directory_iterator()), 2);
  EXPECT_TRUE(ReadFile(log).ends_with("x5\r\nSource: \r\nLine: 5\r\n-----------------------\r\n"));
}

TEST_F(SWebViewHandlerTest, StorageIsGrantedUpToTwentyMebibytes) {
  for (const auto& [size, granted] : {std::pair{0LL, true}, {20971520LL, true}, {20971521LL, false}}) {
    const auto answer = std::make_shared<QuotaAnswer>();
    EXPECT_TRUE(handler_->OnQuotaRequest(browser_, "http://a.test", size, answer));
    EXPECT_EQ(answer->granted, granted) << size;
  }
}

TEST_F(SWebViewHandlerTest, NewTabsAreDroppedAndOnlySpotifyGoesToTheSystem) {
  const struct {
    browser::cef_window_open_disposition_t disposition;
    bool dropped;
  } cases[] = {{browser::WOD_NEW_FOREGROUND_TAB, true}, {browser::WOD_NEW_BACKGROUND_TAB, true},
               {browser::WOD_CURRENT_TAB, false},       {browser::WOD_NEW_POPUP, false},
               {browser::WOD_NEW_WINDOW, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(handler_->OnOpenURLFromTab(browser_, browser_->MainFrame(), "http://a.test/", c.disposition, true),
              c.dropped);
  }
  for (const auto& [url, allowed] : {std::pair{"spotify:track:1", true}, {"mailto:a@b.test", false}, {"tel:1", false}}) {
    bool allow = false;
    handler_->OnProtocolExecution(browser_, url, allow);
    EXPECT_EQ(allow, allowed) << url;
  }
}

TEST_F(SWebViewHandlerTest, ARendererCrashFallsBackToTheStartPageOnce) {
  const struct {
    const char* address;
    Loads calls;
  } cases[] = {{"http://a.test/map", {"About:blank"}},
               {"about:blank", {}},
               {"ABOUT:BLANK#again", {}},
               {"", {}}};
  for (const auto& c : cases) {
    browser_->MainFrame()->address = c.address;
    handler_->OnRenderProcessTerminated(browser_, browser::TS_PROCESS_CRASHED);
    EXPECT_EQ(std::exchange(browser_->calls.loads, {}), c.calls) << c.address;
  }
}

TEST_F(SWebViewHandlerTest, ACertificateErrorShowsTheCertificatePageAndCancels) {
  EXPECT_FALSE(handler_->OnCertificateError(browser_, -200, "https://127.0.0.1:1/", nullptr, nullptr));
  const Loads& loads = browser_->calls.loads;
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].rfind("data:text/html;base64,", 0), 0u) << loads[0];
}

TEST_F(SWebViewHandlerTest, KeysBeforeTheFirstLoadGoToThePageAndEscapeAfterItDoesNot) {
  browser::CefKeyEvent escape;
  escape.type = browser::KEYEVENT_RAWKEYDOWN;
  escape.windows_key_code = 27;
  EXPECT_FALSE(handler_->OnPreKeyEvent(browser_, escape, nullptr));
  handler_->OnLoadEnd(browser_, browser_->MainFrame(), 200);
  EXPECT_TRUE(handler_->OnPreKeyEvent(browser_, escape, nullptr));
  escape.type = browser::KEYEVENT_CHAR;
  EXPECT_TRUE(handler_->OnPreKeyEvent(browser_, escape, nullptr));

  browser::CefKeyEvent f12;
  f12.windows_key_code = 0x7B;  // without Shift: the page's
  EXPECT_FALSE(handler_->OnPreKeyEvent(browser_, f12, nullptr));
  EXPECT_TRUE(browser_->calls.devTools.empty());
  EXPECT_EQ(browser_->calls.viewSources, 0);
}

TEST_F(SWebViewHandlerTest, PopUpsWithoutADelegateAreCancelledAndTheBrowserGoesWithItsClose) {
  EXPECT_TRUE(handler_->OnBeforePopup(browser_, browser_->MainFrame(), "http://a.test/", "", browser::WOD_NEW_POPUP, true));
  EXPECT_FALSE(handler_->OnBeforeBrowse(browser_, browser_->MainFrame(), nullptr, false));
  EXPECT_EQ(handler_->OnBeforeResourceLoad(browser_, browser_->MainFrame(), nullptr, nullptr), browser::RV_CONTINUE);
  EXPECT_FALSE(handler_->StartDragging(browser_));
  EXPECT_FALSE(handler_->DoClose(browser_));

  EXPECT_EQ(handler_->GetBrowser(), browser_);
  EXPECT_TRUE(handler_->CreateBrowser(0));  // has one already
  const auto other = std::make_shared<RecordingBrowser>();
  other->identifier = 2;
  handler_->OnBeforeClose(other);
  EXPECT_EQ(handler_->GetBrowser(), browser_);
  handler_->OnBeforeClose(browser_);
  EXPECT_EQ(handler_->GetBrowser(), nullptr);
}

}  // namespace
}  // namespace cef
