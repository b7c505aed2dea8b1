// The event-page dialog in this process with the program's resources, under
// a private X server with openbox and a real headless Chromium: sizes and
// states, automatic reloads of a failing page, the commands, pop-ups, and
// the page bridge as our own event page and a foreign page see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "BrowserMessages.h"
#include "ConfigFile.h"
#include "Countdown.h"
#include "DiabloIVDataManager.h"
#include "DiabloIVSettingDlg.h"
#include "EventCefQuery.h"
#include "OstrelBrowserDialog.h"
#include "PageQuery.h"
#include "ProgramControls.h"
#include "ProgramResources.h"
#include "PrivateProfile.h"
#include "ReadFile.h"
#include "SCefBrowser.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "TestBrowserRuntime.h"
#include "TestHttpServer.h"
#include "TextConversion.h"
#include "ToolkitEnvironment.h"
#include "WaitFor.h"
#include "WindowApi.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing_support::TestHttpServer;
using testing_support::ToolkitEnvironment;

// The longest a condition may take, not a fixed wait: pumping stops as soon as the condition
// holds.
constexpr auto kDeadline = 30s;
// Answered with status 503, and its requests are counted to tell how often the dialog reloads.
constexpr const char* kFailingPage = "/failing/index.html";
// A page that loads with status 200 but runs no script, so it makes no bridge queries of its own.
constexpr const char* kPlainPage = "/plain.json";
// Marks a bridge query as a message to the test. The fixture's handler takes such queries and
// leaves the rest to OnPageQuery.
constexpr const char* kTestPrefix = "test:";

using testing_support::ConfigFile;

// The manager is a single object for the whole process: schedule, fetch status and altar marks
// carry over from test to test, so a test sets what it depends on.
data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

// A stand-in for xdg-open, first in PATH, that appends its argument to a file.
constexpr const char* kFakeOpener = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$FAKE_OPENER_RECORD\"\n";

// A page of another origin that asks the bridge for data and for storing
// marks, and tells the test what it got.
constexpr const char* kForeignPage = R"(<!doctype html><html><body><script>
  function tell(text) { cefQuery({request: 'test:' + text}); }
  cefQuery({request: 'setDiabloIVLilisiCoordinate:{"coordinate":[99]}',
            onSuccess: function () { tell('set=ok'); }, onFailure: function (code) { tell('set=' + code); }});
  cefQuery({request: 'GetDiabloIVData',
            onSuccess: function () { tell('data=ok'); }, onFailure: function (code, text) { tell('data=' + code + ':' + text); }});
  cefQuery({request: 'SendDiabloIVReport:{"x_event_id":"foreign"}',
            onSuccess: function () { tell('report=ok'); }, onFailure: function (code) { tell('report=' + code); }});
</script></body></html>)";

// A page of the event host with a frame of another origin: both try to open
// windows at once, unasked, and each has a button that opens some.
constexpr const char* kPopupPage = R"html(<!doctype html><html><body style="margin:0">
  <button style="display:block;width:100px;height:40px" onclick="for (let i = 1; i <= 5; ++i)
    window.open('https://maps.example/page-' + i)">open</button>
  <iframe src="$FOREIGN/popup-frame.html" style="display:block;border:0;width:200px;height:80px;margin-top:10px"></iframe>
  <script>window.open('https://maps.example/page-unasked'); cefQuery({request: 'test:page ready'});</script>
</body></html>)html";
constexpr const char* kPopupFrame = R"html(<!doctype html><html><body style="margin:0">
  <button style="display:block;width:100px;height:40px"
    onclick="window.open('https://maps.example/foreign-clicked')">open</button>
  <script>window.open('https://maps.example/foreign-unasked'); cefQuery({request: 'test:frame ready'});</script>
</body></html>)html";

class BrowserDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The API host answers every poll with 404; no report leaves the
    // machine; the settings start from nothing.
    api_ = new TestHttpServer();
    api_->Answer("/api/diabloiv/cache/operate", 404, "");
    api_->Start();
    pages_ = new TestHttpServer();
    pages_->Server().set_mount_point("/", WEB_ROOT);
    pages_->Answer(kFailingPage, 503, "down");
    pages_->Answer(kPlainPage, 200, "{}");
    pages_->Server().Get("/popups.html", [](const httplib::Request&, httplib::Response& response) {
      std::string page = kPopupPage;
      page.replace(page.find("$FOREIGN"), 8, "http://" + foreign_->Host());
      response.set_content(page, "text/html");
    });
    pages_->Start();
    foreign_ = new TestHttpServer();
    foreign_->Server().Get("/foreign.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kForeignPage, "text/html");
    });
    foreign_->Server().Get("/popup-frame.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPopupFrame, "text/html");
    });
    foreign_->Server().set_mount_point("/", WEB_ROOT);
    foreign_->Start();
    setenv("EMBERWATCH_API_HOST", api_->Host().c_str(), 1);
    setenv("EMBERWATCH_EVENT_PAGE_HOST", pages_->Host().c_str(), 1);
    // The altar file comes from the local services.
    servicesData_ = new testing_support::TempDir();
    services_ = new testing_support::ServicesProcess(EMBERWATCH_SERVICES_BINARY, servicesData_->Path());
    isServing_ = services_->IsServing();
    if (const auto file = httplib::Client(services_->DownloadHost()).Get("/Tools/position.bytes")) {
      altarFile_ = file->body;
    }
    // The altar file passes a gate the tests can close, as a download that hangs.
    downloads_ = new TestHttpServer();
    downloads_->Server().Get("/Tools/position.bytes", [](const httplib::Request&, httplib::Response& response) {
      ++altarRequests_;
      {
        std::unique_lock lock(gateMutex_);
        // Bounded, so a program that waits for the download on its UI thread
        // fails the test instead of hanging it.
        gateChanged_.wait_for(lock, kDeadline, [] { return isGateOpen_; });
      }
      response.set_content(altarFile_, "application/octet-stream");
    });
    downloads_->Start();
    setenv("EMBERWATCH_DOWNLOAD_HOST", downloads_->Host().c_str(), 1);
    setenv("EMBERWATCH_TRACKING_ADDR", "", 1);
    setenv("EMBERWATCH_DATA_SOURCE", "Ember Test Site", 1);
    std::filesystem::remove(ConfigFile());

    folder_ = new testing_support::TempDir();
    const std::filesystem::path opener = *folder_ / "xdg-open";
    std::ofstream(opener) << kFakeOpener;
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("PATH", (folder_->Path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("FAKE_OPENER_RECORD", OpenerRecord().c_str(), 1);

    environment_ = new ToolkitEnvironment(toolkit::ProgramResources(), controls::RegisterProgramControls);
    runtime_ = new testing_support::TestBrowserRuntime(environment_->App().Loop(), folder_->Path());
    Manager().Init();
  }
  static void TearDownTestSuite() {
    OpenGate();
    delete runtime_;
    delete environment_;
    delete folder_;
    delete foreign_;
    delete pages_;
    delete api_;
    delete downloads_;
    delete services_;
    delete servicesData_;
  }

  void SetUp() override {
    ASSERT_TRUE(environment_->IsReady());
    ASSERT_TRUE(runtime_->IsStarted());
    ASSERT_TRUE(isServing_);
    ASSERT_FALSE(altarFile_.empty());
    // The dialog's owner, shown, as the bar is for the real one.
    owner_ = std::make_unique<DiabloIVSettingDlg>();
    ASSERT_NE(owner_->Create(0, 0, 0, 300, 200, 0, 0), 0u);
    owner_->ShowWindow(os::SW_SHOW);
    dialog_ = std::make_unique<OstrelBrowserDialog>();
    dialog_->SetCloseCallback([this] { ++closeCalls_; });
    ASSERT_NE(dialog_->Create(owner_->Handle(), 0x02010000, os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW, 0, 0, 0, 0),
              0u);
    dialog_->SetWindowPos(40, 60);
    browser_ = dialog_->FindChildByName("browser_dlg_browser");
    ASSERT_NE(browser_, nullptr);
    // The test hears what pages tell it before the bridge answers the rest.
    browser_->SubscribeEvent(controls::kEventCefQuery, [this](toolkit::EventArgs& event) {
      const std::string request = os::WideToUtf8(static_cast<controls::EventCefQuery&>(event).query);
      if (!request.starts_with(kTestPrefix)) {
        return false;
      }
      told_.push_back(request.substr(std::string_view(kTestPrefix).size()));
      return true;
    });
    browser_->SubscribeEvent(controls::kEventCefQuery, OnPageQuery);
    dialog_->BindControls();
    std::filesystem::remove(OpenerRecord());
  }
  void TearDown() override {
    dialog_.reset();
    owner_.reset();
    environment_->PumpUntil([] { return false; }, 100ms);
  }

  // Static because SetUpTestSuite needs the path before a test object exists; folder_ must already
  // be set.
  static std::string OpenerRecord() { return (folder_->Path() / "opened").string(); }

  // A missing control is recorded as a failure and replaced by one blank window, so a chained call
  // doesn't follow a null pointer. The caller may then report further failures that only follow
  // from it.
  toolkit::SWindow& Named(std::string_view name) {
    toolkit::SWindow* window = dialog_->FindChildByName(name);
    if (window == nullptr) {
      ADD_FAILURE() << "no control " << name;
      static toolkit::SWindow none;
      return none;
    }
    return *window;
  }

  // Runs the event loop until the condition holds. Returns false if it still doesn't after
  // kDeadline, so callers must check the result.
  bool Pump(const std::function<bool()>& condition) { return environment_->PumpUntil(condition, kDeadline); }

  // Whether the dialog has, or soon takes, `size`: the server answers a
  // resize in its own time, so a busy machine may take a while.
  ::testing::AssertionResult HasSize(os::SIZE size) {
    // Lets a resize that is already on its way arrive first. Without this pause a dialog that
    // still has its old size could pass the check just before it changes.
    environment_->PumpUntil([] { return false; }, 20ms);
    if (Pump([&] { return DialogSize() == size; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the dialog is " << DialogSize().cx << " x " << DialogSize().cy
                                         << ", not " << size.cx << " x " << size.cy;
  }

  // Measures the whole window as it is now placed; HasSize calls it again on each check, so a late
  // resize is seen.
  os::SIZE DialogSize() const {
    const os::RECT rect = dialog_->GetWindowRect();
    return {rect.Width(), rect.Height()};
  }

  // Loads the real event page from the host set as the event page host, so the bridge answers its
  // queries. Caption, address and showing are separate steps, and the address is set before
  // ShowPage. The size is the map size whatever the type.
  void ShowEventPage(const std::string& type) {
    dialog_->ApplyCaptionSkins(type);
    dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + "/tools/dist/index.html?type=" + type));
    dialog_->ShowPage(type, OstrelBrowserDialog::kEventMapSize);
  }

  // Runs `expression` in the page and waits for its value, as the page tells it.
  std::string AskPage(const std::string& expression) {
    const std::string script = "cefQuery({request: 'test:' + (" + expression + ")})";
    const char* text = script.c_str();
    const std::size_t before = told_.size();
    browser_->SSendMessage(controls::kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&text));
    return environment_->PumpUntil([&] { return told_.size() > before; }, 5s) ? told_.back() : std::string();
  }
  // Asks again until the page says `expected` (pumps are not nested: each
  // ask runs the loop itself).
  bool PageComesToSay(const std::string& expression, const std::string& expected) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    std::string said;
    while (std::chrono::steady_clock::now() < end) {
      said = AskPage(expression);
      if (said == expected) {
        return true;
      }
      environment_->PumpUntil([] { return false; }, 100ms);
    }
    ADD_FAILURE() << expression << " last said: " << said;
    return false;
  }
  bool WasTold(const std::string& text) {
    return Pump([&] { return std::find(told_.begin(), told_.end(), text) != told_.end(); });
  }

  // Runs `script` in the page; it tells the test through tell(text).
  void RunInPage(const std::string& script) {
    const std::string code = "(() => { const tell = (text) => cefQuery({request: 'test:' + text}); " + script + " })()";
    const char* text = code.c_str();
    browser_->SSendMessage(controls::kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&text));
  }
  // The page stores marks of `length` bytes and tells how it went.
  std::string StoreMarksOfLength(std::size_t length, const std::string& name) {
    const std::size_t before = told_.size();
    RunInPage("const marks = '{\"coordinate\":\"' + 'x'.repeat(" + std::to_string(length - 17) +
              ") + '\"}'; cefQuery({request: 'setDiabloIVLilisiCoordinate:' + marks, "
              "onSuccess: () => tell('" + name + "=ok'), onFailure: (code) => tell('" + name + "=' + code)});");
    return Pump([&] { return told_.size() > before; }) ? told_.back() : std::string();
  }
  // The length of the marks the page reads back.
  std::string StoredMarksLength() {
    const std::size_t before = told_.size();
    RunInPage("cefQuery({request: 'getDiabloIVLilisiCoordinate', onSuccess: (text) => tell('length=' + text.length)});");
    return Pump([&] { return told_.size() > before; }) ? told_.back() : std::string();
  }

  // A left click of the player's at (x, y) of the page.
  void ClickPage(int x, int y) {
    const auto browser = static_cast<controls::SCefBrowser*>(browser_)->GetClientHandler()->GetBrowser();
    ASSERT_TRUE(browser);
    const browser::CefMouseEvent event{x, y, 0};
    browser->GetHost()->SendMouseMoveEvent(event, false);
    browser->GetHost()->SendMouseClickEvent(event, browser::MBT_LEFT, false, 1);
    browser->GetHost()->SendMouseClickEvent(event, browser::MBT_LEFT, true, 1);
  }

  // Sends the dialog a notification as its browser control does.
  os::LRESULT Notify(controls::BrowserNotifyCode code, const char* text, std::int32_t value) {
    controls::BrowserNotifyRecord record{static_cast<std::int32_t>(code), 0, {text, value}};
    return os::SendMessage(dialog_->Handle(), controls::UM_BROWSER_NOTIFY, reinterpret_cast<os::WPARAM>(&record),
                           reinterpret_cast<os::LPARAM>(&record.detail));
  }

  static inline testing_support::TempDir* servicesData_ = nullptr;
  static inline testing_support::ServicesProcess* services_ = nullptr;
  static inline bool isServing_ = false;
  static inline TestHttpServer* api_ = nullptr;
  static inline TestHttpServer* pages_ = nullptr;
  static inline TestHttpServer* foreign_ = nullptr;
  static inline TestHttpServer* downloads_ = nullptr;
  static inline std::string altarFile_;
  static inline std::atomic<int> altarRequests_{0};
  static inline std::mutex gateMutex_;
  static inline std::condition_variable gateChanged_;
  static inline bool isGateOpen_ = true;
  static void SetGate(bool isOpen) {
    {
      std::lock_guard lock(gateMutex_);
      isGateOpen_ = isOpen;
    }
    gateChanged_.notify_all();
  }
  static void OpenGate() { SetGate(true); }
  static inline testing_support::TempDir* folder_ = nullptr;
  static inline ToolkitEnvironment* environment_ = nullptr;
  static inline testing_support::TestBrowserRuntime* runtime_ = nullptr;
  std::unique_ptr<DiabloIVSettingDlg> owner_;
  std::unique_ptr<OstrelBrowserDialog> dialog_;
  toolkit::SWindow* browser_ = nullptr;
  std::vector<std::string> told_;
  int closeCalls_ = 0;
};

// Takes each kind through opening, enlarging, closing while enlarged, opening again and restoring.
// ShowPage sets the size itself: the helltide page comes out 274 high, not the 296 of the bare
// layout.
TEST_F(BrowserDialogTest, EachPageKindOpensAtItsNormalSizeAndEnlargesToItsOwn) {
  struct Case {
    const char* kind;
    std::int32_t sizeKind;
    os::SIZE normal;
    os::SIZE enlarged;
    bool hasWatermark;
  };
  const Case cases[] = {
      {"helltide", OstrelBrowserDialog::kEventMapSize, {288, 274}, {570, 475}, true},
      {"lilith", OstrelBrowserDialog::kAltarPageSize, {750, 510}, {1024, 800}, false},
      {"worldboss", OstrelBrowserDialog::kLargePageSize, {1024, 800}, {1228, 960}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    dialog_->ShowPage(c.kind, c.sizeKind);
    EXPECT_TRUE(Pump([&] { return dialog_->IsWindowVisible(); }));
    EXPECT_TRUE(HasSize(c.normal));
    EXPECT_EQ(Named("watermark").IsVisible(), c.hasWatermark);
    // The content fills what the caption leaves: 274 - 42 = 232 for helltide, 510 - 42 = 468 for
    // lilith.
    EXPECT_EQ(Named("layout_content").GetWindowRect().Height(), c.normal.cy - 42);
    Named("btn_max").FireCommand();
    EXPECT_TRUE(HasSize(c.enlarged));
    EXPECT_FALSE(Named("btn_max").IsVisible());
    EXPECT_TRUE(Named("btn_min").IsVisible());
    // Closed enlarged, shown again: back at the normal size.
    Named("btn_close").FireCommand();
    EXPECT_TRUE(Pump([&] { return !dialog_->IsWindowVisible(); }));
    dialog_->ShowPage(c.kind, c.sizeKind);
    EXPECT_TRUE(HasSize(c.normal));
    EXPECT_TRUE(Named("btn_max").IsVisible());
    EXPECT_FALSE(Named("btn_min").IsVisible());
    // Enlarged first: otherwise the size from before would already pass.
    Named("btn_max").FireCommand();
    EXPECT_TRUE(HasSize(c.enlarged));
    Named("btn_min").FireCommand();
    EXPECT_TRUE(HasSize(c.normal));
    dialog_->ClosePage();
  }
  // Two closings for each of the three kinds, one by btn_close and one by ClosePage, make 6.
  EXPECT_EQ(closeCalls_, 6);
  EXPECT_EQ(Named("watermark").GetWindowText(), L"数据来源：Ember Test Site");
}

// Runs one dialog through several kinds, so a width left over from the kind before would show:
// legion at 56 is followed by worldboss at 66, and lilith at 66 by world_map at 56.
TEST_F(BrowserDialogTest, CaptionSkinsFollowTheKindWithWiderTitlesForWorldBossAndLilith) {
  const std::pair<const char*, int> cases[] = {
      {"helltide", 56}, {"legion", 56}, {"worldboss", 66}, {"lilith", 66}, {"world_map", 56}};
  const auto skin = [](const std::string& name) {
    return toolkit::SApplication::Instance()->Definition().GetSkin(name).get();
  };
  for (const auto& [kind, width] : cases) {
    dialog_->ApplyCaptionSkins(kind);
    // The width comes from the laid out rectangle, so the layout has to be brought up to date
    // after the skins change.
    dialog_->UpdateNow();
    EXPECT_EQ(Named("img_caption_title").GetSkin(), skin(std::string(kind) + "_title")) << kind;
    EXPECT_EQ(Named("img_caption_title").GetWindowRect().Width(), width) << kind;
    EXPECT_EQ(Named("caption_logo").GetSkin(), skin(std::string(kind) + "_logo")) << kind;
  }
}

// The first load plus three automatic reloads make 4 requests. The button's own load counts as the
// first of three more, which brings the total to 7, not 8.
TEST_F(BrowserDialogTest, AFailingPageIsReloadedThreeTimesThenTheReloadButtonGivesThreeMore) {
  // Other tests use the same failing page, so only the difference from this count means anything.
  const int before = pages_->RequestCount(kFailingPage);
  dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + kFailingPage));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  ASSERT_TRUE(Pump([&] { return Named("browser_dlg_web_page_failed").IsVisible(); }));
  EXPECT_EQ(pages_->RequestCount(kFailingPage) - before, 4);
  EXPECT_FALSE(Named("browser_dlg_web_page").IsVisible());

  Named("reset_load_btn").FireCommand();
  // Checked without running the loop: the command itself switches back to the loading view, before
  // an answer can arrive.
  EXPECT_TRUE(Named("browser_dlg_web_page").IsVisible());
  EXPECT_TRUE(Named("browser_dlg_loading").IsVisible());
  // Waits for both the count and the failure view, since the seventh request reaches the server
  // before the dialog learns that it failed too.
  ASSERT_TRUE(Pump([&] {
    return pages_->RequestCount(kFailingPage) - before == 7 && Named("browser_dlg_web_page_failed").IsVisible();
  }));
}

TEST_F(BrowserDialogTest, TheBlankPageOfAClosedDialogIsNoFailure) {
  dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + kPlainPage));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  // The absolute count works because no other test loads this page. The hidden loading text shows
  // that the dialog has seen the load end, not merely that the server was asked.
  ASSERT_TRUE(Pump([&] { return pages_->RequestCount(kPlainPage) == 1 && !Named("text_loading").IsVisible(); }));
  dialog_->ClosePage();
  // The blank page's load ends like a good page's: it uses up no retry.
  const int before = pages_->RequestCount(kFailingPage);
  dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + kFailingPage));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  ASSERT_TRUE(Pump([&] { return Named("browser_dlg_web_page_failed").IsVisible(); }));
  // A retry used up by the closed page would leave fewer than 4 requests here.
  EXPECT_EQ(pages_->RequestCount(kFailingPage) - before, 4);
}

// A good load hides both the animation and its text. ClosePage puts the loading state back at
// once, with the browser hidden, so the next opening doesn't begin with the old page.
TEST_F(BrowserDialogTest, APageThatLoadsEndsTheLoadingState) {
  ShowEventPage("legion");
  ASSERT_TRUE(Pump([&] { return !Named("browser_dlg_loading").IsVisible(); }));
  EXPECT_FALSE(Named("text_loading").IsVisible());
  EXPECT_TRUE(Named("browser_dlg_browser").IsVisible());
  EXPECT_FALSE(Named("browser_dlg_web_page_failed").IsVisible());
  dialog_->ClosePage();
  EXPECT_TRUE(Named("browser_dlg_loading").IsVisible());
  EXPECT_FALSE(Named("browser_dlg_browser").IsVisible());
}

TEST_F(BrowserDialogTest, TheEventPageShowsTheBarsCountDownAndItsCommandsReachTheBridge) {
  Manager().ParseSchedule(R"({"helltideStatus":true,"helltideLeftTime":3661000,"legionStatus":false,)"
                          R"("legionLeftTime":125000,"legionLocation":"Scosglen"})");
  ShowEventPage("helltide");
  const std::int64_t helltideLeftTime = Manager().GetScheduleSnapshot().LeftTimeOf(data::WatchedEvent::kHelltide);
  const std::string barText = os::WideToUtf8(data::FormatCountdown(helltideLeftTime));
  EXPECT_TRUE(PageComesToSay("document.getElementById('countdown').textContent", barText));

  // The bridge as the page sees it, command by command.
  const std::string ask = R"(new Promise(function (resolve) {
      cefQuery({request: REQUEST, onSuccess: function (t) { resolve('ok:' + t); },
                onFailure: function (c, t) { resolve('fail:' + c + ':' + t); }}); }))";
  const auto answer = [&](const std::string& request) {
    const std::size_t before = told_.size();
    std::string script = ask;
    script.replace(script.find("REQUEST"), 7, "'" + request + "'");
    const std::string full = "(" + script + ").then(function (r) { cefQuery({request: 'test:' + r}); })";
    const char* text = full.c_str();
    browser_->SSendMessage(controls::kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&text));
    return environment_->PumpUntil([&] { return told_.size() > before; }, 5s) ? told_.back() : std::string();
  };
  EXPECT_EQ(answer("getdiabloivdata"), "ok:");
  EXPECT_NE(answer("getDiabloIVLilisiData").find(R"("name": "Firebreak Manor Ridge")"), std::string::npos);
  EXPECT_EQ(answer(R"(setDiabloIVLilisiCoordinate:{\"coordinate\":[3,5]})"), "ok:");
  EXPECT_EQ(answer("getDiabloIVLilisiCoordinate"), R"(ok:{"coordinate":[3,5]})");
  EXPECT_NE(testing_support::ReadFile(ConfigFile()).find(R"(user_position_data={"coordinate":[3,5]})"),
            std::string::npos);
  EXPECT_EQ(answer(R"(SendDiabloIVReport:{\"x_event_id\":\"abc\"})"), "ok:");
  const std::string data = answer("GetDiabloIVData");
  EXPECT_TRUE(data.starts_with("ok:{")) << data;
  EXPECT_NE(data.find(R"("legionLocation":"Scosglen")"), std::string::npos) << data;

  // After a poll answered 404 the page's failure handler gets 404 and the
  // last document; the page says its data may be stale.
  ASSERT_FALSE(Manager().RefreshSchedule());
  ASSERT_EQ(Manager().GetLastFetchStatus(), 404);
  const std::string failed = answer("GetDiabloIVData");
  EXPECT_TRUE(failed.starts_with("fail:404:{")) << failed;
  EXPECT_NE(failed.find(R"("legionLocation":"Scosglen")"), std::string::npos) << failed;
  EXPECT_TRUE(PageComesToSay("getComputedStyle(document.getElementById('stale')).display !== 'none'", "true"));
}

TEST_F(BrowserDialogTest, APageOfAnotherOriginGetsForbiddenAndChangesNothing) {
  const std::string marks = os::WideToUtf8(Manager().GetUserPositionData());
  dialog_->SetUrl(os::Utf8ToWide("http://" + foreign_->Host() + "/foreign.html"));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  EXPECT_TRUE(WasTold("set=403"));
  EXPECT_TRUE(WasTold("data=403:"));
  EXPECT_TRUE(WasTold("report=403"));
  EXPECT_EQ(os::WideToUtf8(Manager().GetUserPositionData()), marks);

  // Our own page served from the wrong host is foreign too.
  told_.clear();
  dialog_->SetUrl(os::Utf8ToWide("http://" + foreign_->Host() + "/tools/dist/index.html?type=helltide"));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  ASSERT_TRUE(PageComesToSay("document.readyState", "complete"));
  const std::string script =
      "cefQuery({request: 'GetDiabloIVData', onFailure: function (c) { cefQuery({request: 'test:code=' + c}); }})";
  const char* text = script.c_str();
  browser_->SSendMessage(controls::kBrowserRunScript, 0, reinterpret_cast<os::LPARAM>(&text));
  EXPECT_TRUE(WasTold("code=403"));
}

TEST_F(BrowserDialogTest, AltarMarksAreStoredAndShownAgainOnTheNextOpening) {
  // Starts from no marks, since the bridge test leaves 3 and 5 in the shared manager and the file
  // is expected to hold 5 alone.
  Manager().SetUserPositionData(LR"({"coordinate":[]})");
  // The altar page is served here by the event page host, over plain HTTP, so the bridge accepts
  // its origin.
  const auto showAltars = [&] {
    dialog_->ApplyCaptionSkins("lilith");
    dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + "/2023/diabloDemo/dist/index.html"));
    dialog_->ShowPage("lilith", OstrelBrowserDialog::kAltarPageSize);
  };
  showAltars();
  // The altars have to be in the document before one can be clicked.
  ASSERT_TRUE(PageComesToSay("document.querySelectorAll('[data-altar-id]').length > 0", "true"));
  // The comma expression clicks first and then gives the pressed state, so action and answer come
  // from a single script.
  ASSERT_TRUE(PageComesToSay(
      "(document.querySelector('[data-altar-id=\"5\"]').dispatchEvent(new MouseEvent('click', {bubbles: true})), "
      "document.querySelector('[data-altar-id=\"5\"]').getAttribute('aria-pressed'))",
      "true"));
  // The mark travels from the page through the bridge to the file, so the file is read again until
  // it arrives.
  EXPECT_TRUE(Pump([] {
    return testing_support::ReadFile(ConfigFile()).find(R"(user_position_data={"coordinate":[5]})") != std::string::npos;
  }));

  // Closed and opened again, as after a restart: the page reads the mark back.
  dialog_->ClosePage();
  dialog_->SetUrl(L"");
  showAltars();
  // The leading lookup guards against an altar that isn't there yet: the expression then gives
  // null, which arrives as "null" and is asked again, instead of raising an error in the page.
  EXPECT_TRUE(PageComesToSay(
      "document.querySelector('[data-altar-id=\"5\"]') && "
      "document.querySelector('[data-altar-id=\"5\"]').getAttribute('aria-pressed')",
      "true"));
  // An altar that was never clicked must stay unmarked, so a page that marked everything would
  // fail.
  EXPECT_TRUE(PageComesToSay("document.querySelector('[data-altar-id=\"4\"]').getAttribute('aria-pressed')", "false"));
}

// Needs no dialog or browser. It overwrites the event page host for the rest of the process; in
// GoogleTest's default order the BrowserDialogTest suite, which needs the earlier value, has
// finished by then.
TEST(PageQueryOrigins, OnlyTheEventHostOverHttpAndTheAltarHostOverHttpsUseTheBridge) {
  setenv("EMBERWATCH_EVENT_PAGE_HOST", "Pages.example:80", 1);
  setenv("EMBERWATCH_ALTAR_PAGE_HOST", "127.0.0.1:47805", 1);
  // Port 80 is HTTP's default, so an origin without a port matches, and host names ignore case.
  // Scheme, host and port must each match in full: 478051 merely begins with 47805, and
  // pages.example.evil merely begins with the host's name. An HTTPS origin without a port means
  // 443, not 47805.
  const std::pair<const char*, bool> cases[] = {
      {"http://pages.example", true},        {"http://PAGES.example", true},
      {"https://pages.example", false},      {"http://pages.example:8080", false},
      {"http://pages.example.evil", false},  {"https://127.0.0.1:47805", true},
      {"http://127.0.0.1:47805", false},     {"https://127.0.0.1:478051", false},
      {"https://127.0.0.1", false},          {"null", false},
      {"", false},                           {"file://", false},
  };
  for (const auto& [origin, allowed] : cases) {
    EXPECT_EQ(IsBridgeOrigin(origin), allowed) << origin;
  }
}

TEST_F(BrowserDialogTest, CommandSixResizesAndCentresOnTheOwnerAndOtherCommandsAreRead) {
  struct Case {
    std::int32_t command;
    const char* argument;
    os::SIZE size;  // the dialog's size afterwards
  };
  ASSERT_TRUE(Pump([&] { return owner_->IsWindowVisible(); }));
  const Case cases[] = {
      {6, R"({"box_size":[500,300],"box_title":"x"})", {534, 334}},
      {6, "{}", {34, 34}},
      {6, R"({"box_size":[500]})", {34, 34}},
      {6, R"({"box_size":[200,100]})", {234, 134}},
      {6, "not json", {234, 134}},
      {5, R"({"url":"http://a.example","jump_type":1})", {234, 134}},
      {9, "{}", {234, 134}},
  };
  for (const Case& c : cases) {
    Notify(controls::BrowserNotifyCode::kCommand, c.argument, c.command);
    EXPECT_TRUE(HasSize(c.size)) << c.argument;
  }
  Notify(controls::BrowserNotifyCode::kCommand, R"({"box_size":[500,300]})", 6);
  ASSERT_TRUE(Pump([&] { return dialog_->GetWindowRect().Width() == 534; }));
  const os::RECT dialog = dialog_->GetWindowRect();
  const os::RECT owner = owner_->GetWindowRect();
  EXPECT_EQ(dialog.left, (owner.left + owner.right) / 2 - 534 / 2);
  EXPECT_EQ(dialog.top, (owner.top + owner.bottom) / 2 - 334 / 2);

  dialog_->ShowWindow(os::SW_SHOW);
  Notify(controls::BrowserNotifyCode::kCommand, "", 1);
  EXPECT_FALSE(dialog_->IsWindowVisible());
  EXPECT_EQ(closeCalls_, 1);
}

TEST_F(BrowserDialogTest, PopUpsOfWebAddressesOpenInTheDesktopsBrowserAndNothingElseOpens) {
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kPopup, "/etc/passwd", 0), 0);
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kPopup, "file:///etc/passwd", 0), 0);
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kPopup, "https://maps.example/helltide?x=1", 0), 0);
  // At most one window a second, however fast a page asks.
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kPopup, "https://maps.example/flood", 0), 0);
  // The opener writes its line after making the file.
  ASSERT_TRUE(testing_support::WaitFor([] { return testing_support::ReadFile(OpenerRecord()).ends_with("\n"); }));
  EXPECT_EQ(testing_support::ReadFile(OpenerRecord()), "https://maps.example/helltide?x=1\n");
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kBeforeBrowse, "http://a.example/", 0), 1);
  EXPECT_EQ(Notify(controls::BrowserNotifyCode::kBeforeResourceLoad, "http://a.example/x.js", 0), 0);
}

// Only a click of the player's in a page of the bridge opens a window, and
// one click opens one however many the page asks for.
TEST_F(BrowserDialogTest, APageOpensTheDesktopsBrowserOnlyForAClickAndAForeignFrameNever) {
  dialog_->SetUrl(os::Utf8ToWide("http://" + pages_->Host() + "/popups.html"));
  dialog_->ShowPage("helltide", OstrelBrowserDialog::kEventMapSize);
  ASSERT_TRUE(WasTold("page ready"));
  ASSERT_TRUE(WasTold("frame ready"));
  ASSERT_TRUE(PageComesToSay("document.readyState", "complete"));

  ClickPage(20, 70);  // the foreign frame's button
  ASSERT_TRUE(PageComesToSay("'clicked'", "clicked"));
  ClickPage(20, 20);  // the page's button: five windows asked for
  ASSERT_TRUE(Pump([] { return testing_support::ReadFile(OpenerRecord()).ends_with("\n"); }));
  ASSERT_TRUE(PageComesToSay("'all asked'", "all asked"));
  EXPECT_EQ(testing_support::ReadFile(OpenerRecord()), "https://maps.example/page-1\n");
}

// Marks are kept whole up to their bound; longer ones, or ones the full
// settings file cannot take, are refused with a code and change nothing.
TEST_F(BrowserDialogTest, MarksUpToTheirBoundAreKeptWholeAndOthersAreRefusedTruthfully) {
  ShowEventPage("helltide");
  ASSERT_TRUE(PageComesToSay("document.readyState", "complete"));
  constexpr std::size_t kBound = data::SettingsStore::kMaxUserPositionBytes;

  EXPECT_EQ(StoreMarksOfLength(kBound, "bound"), "bound=ok");
  EXPECT_EQ(StoredMarksLength(), "length=" + std::to_string(kBound));
  EXPECT_EQ(StoreMarksOfLength(kBound + 1, "over"), "over=413");
  EXPECT_EQ(StoredMarksLength(), "length=" + std::to_string(kBound));

  // The settings file at its size bound: the page hears that nothing was kept.
  EXPECT_EQ(StoreMarksOfLength(100, "small"), "small=ok");
  const std::uintmax_t size = std::filesystem::file_size(ConfigFile());
  ASSERT_TRUE(os::WritePrivateProfileString(L"filler", L"fill", std::wstring((16u << 20) - size - 100, L'f'),
                                            ConfigFile()));
  EXPECT_EQ(StoreMarksOfLength(1000, "full"), "full=507");
  EXPECT_EQ(StoredMarksLength(), "length=100");
  ASSERT_TRUE(os::WritePrivateProfileString(L"filler", L"fill", L"", ConfigFile()));
}

// The page asks for the altar data while the download hangs: the program
// goes on answering and closing, and the page hears the data once it came.
TEST_F(BrowserDialogTest, AltarDataAskedForDuringAHangingDownloadIsAnsweredWhenItArrives) {
  SetGate(false);
  const int downloads = altarRequests_;
  Manager().Init();
  ASSERT_TRUE(Pump([&] { return altarRequests_ > downloads; }));
  ShowEventPage("helltide");
  ASSERT_TRUE(PageComesToSay("document.readyState", "complete"));
  const std::string askForAltars =
      "cefQuery({request: 'getDiabloIVLilisiData', onSuccess: (text) => tell('altars=' + (text.length > 2 ? 'some' : "
      "'none')), onFailure: (code) => tell('altars failed ' + code)});";
  RunInPage(askForAltars);
  EXPECT_EQ(AskPage("'still answering'"), "still answering");
  Named("btn_close").FireCommand();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !dialog_->IsWindowVisible(); }, 1s));

  ShowEventPage("helltide");
  ASSERT_TRUE(PageComesToSay("document.readyState", "complete"));
  RunInPage(askForAltars);
  EXPECT_EQ(AskPage("'still answering'"), "still answering");
  EXPECT_TRUE(std::none_of(told_.begin(), told_.end(), [](const std::string& text) { return text.starts_with("altars"); }));
  OpenGate();
  EXPECT_TRUE(WasTold("altars=some"));
}

}  // namespace
}  // namespace ui
