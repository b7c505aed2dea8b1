#include <httplib.h>

#include <atomic>
#include <fstream>
#include <future>

#include "Base64.h"
#include "BrowserFixture.h"
#include "CefRuntime.h"
#include "CefSSLInfo.h"
#include "CefSchemeHandler.h"
#include "ReadFile.h"
#include "RotatingLog.h"
#include "ServerThread.h"
#include "TestCertificate.h"

namespace browser_test {
namespace {


class PageEventsTest : public BrowserFixture {
 protected:
  void Run(const std::string& script) { client_->browser->GetMainFrame()->ExecuteJavaScript(script, "", 0); }
  bool HasConsole(const std::string& text) {
    return std::any_of(client_->console.begin(), client_->console.end(),
                       [&](const auto& message) { return message.message == text; });
  }
};

TEST_F(PageEventsTest, AddressLoadEndAndStatusOfMainAndSubFrames) {
  Server().Serve("/frame.html", "<html><body>frame</body></html>");
  Server().Serve("/framed.html", "<html><body><iframe src='/frame.html'></iframe></body></html>");
  const std::string url = Server().Url("/framed.html");
  ASSERT_TRUE(Load(url));
  EXPECT_TRUE(PumpUntil([&] { return client_->loadEnds.size() >= 2; }));
  std::vector<std::string> ends;
  for (const auto& end : client_->loadEnds) {
    ends.push_back((end.isMain ? "main " : "sub ") + end.url + " " + std::to_string(end.status));
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"sub " + Server().Url("/frame.html") + " 200", "main " + url + " 200"}));
  EXPECT_EQ(client_->addresses.front(), url);
  EXPECT_EQ(client_->browser->GetMainFrame()->GetURL(), url);
  EXPECT_EQ(client_->browser->GetMainFrame()->GetSecurityOrigin(), "http://" + Server().Host());
  ASSERT_TRUE(Load(Server().Url("/missing.html")));
  EXPECT_EQ(client_->loadEnds.back().status, 404);
  Run("history.pushState({}, '', '/pushed')");
  EXPECT_TRUE(PumpUntil([&] { return client_->addresses.back() == Server().Url("/pushed"); }));
}

TEST_F(PageEventsTest, ANavigationTheHandlerRefusesNeverLoads) {
  Server().Serve("/start.html", "<html><body>start</body></html>");
  ASSERT_TRUE(Load(Server().Url("/start.html")));
  client_->browser->GetMainFrame()->LoadURL(Server().Url("/blocked.html"));
  ASSERT_TRUE(PumpUntil([&] { return !client_->loadErrors.empty(); }));
  EXPECT_EQ(client_->loadErrors.front().code, -3);
  EXPECT_EQ(client_->loadErrors.front().url, Server().Url("/blocked.html"));
  EXPECT_EQ(client_->browsed.back(), Server().Url("/blocked.html"));
  EXPECT_EQ(Evaluate("location.pathname"), "/start.html");
}

TEST_F(PageEventsTest, NavigationsTellHowTheyStarted) {
  Server().Serve("/frame.html", "<html><body>frame</body></html>");
  Server().Serve("/next.html", "<html><body><form id='form' method='post' action='/posted.html'></form></body></html>");
  Server().Serve("/start.html",
                 "<html><body><a id='link' href='/next.html'>next</a><iframe src='/frame.html'></iframe></body></html>");
  const auto transitionOf = [&](const std::string& path) -> std::optional<cef_transition_type_t> {
    const auto found = std::find(client_->browsed.begin(), client_->browsed.end(), Server().Url(path));
    if (found == client_->browsed.end()) {
      return std::nullopt;
    }
    return client_->browsedTransitions[static_cast<std::size_t>(found - client_->browsed.begin())];
  };
  ASSERT_TRUE(Load(Server().Url("/start.html")));
  ASSERT_TRUE(PumpUntil([&] { return transitionOf("/frame.html").has_value(); }));
  Run("document.getElementById('link').click()");
  ASSERT_TRUE(PumpUntil([&] { return transitionOf("/next.html").has_value(); }));
  ASSERT_TRUE(PumpUntil([&] { return client_->loadEnds.back().url == Server().Url("/next.html"); }));
  Run("document.getElementById('form').submit()");
  ASSERT_TRUE(PumpUntil([&] { return transitionOf("/posted.html").has_value(); }));
  EXPECT_EQ(transitionOf("/start.html"), TT_EXPLICIT);
  EXPECT_EQ(transitionOf("/frame.html"), TT_AUTO_SUBFRAME);
  EXPECT_EQ(transitionOf("/next.html"), TT_LINK);
  EXPECT_EQ(transitionOf("/posted.html"), TT_FORM_SUBMIT);
}

TEST_F(PageEventsTest, AResourceTheHandlerCancelsFails) {
  Server().Serve("/ok.png", "not really", "image/png");
  Server().Serve("/images.html",
                 "<html><body><img src='/cancel-me.png' onerror=\"console.log('cancelled failed')\">"
                 "<script>fetch('/ok.png').then(r => console.log('fetched', r.status))</script></body></html>");
  ASSERT_TRUE(Load(Server().Url("/images.html")));
  EXPECT_TRUE(PumpUntil([&] { return HasConsole("cancelled failed") && HasConsole("fetched 200"); }));
  const auto resources = client_->Resources();
  EXPECT_NE(std::find(resources.begin(), resources.end(), "GET " + Server().Url("/cancel-me.png")), resources.end());
}

// A browser closed while one of its requests is held on the IO thread lives
// on until the work queued behind that request is done (here the loading of
// a navigation the UI thread allowed meanwhile), and goes after it.
TEST_F(PageEventsTest, AClosedBrowserLivesUntilItsQueuedRequestWorkIsDone) {
  Server().Serve("/before.html", "<html><body>before</body></html>");
  Server().Serve("/after.html", "<html><body>after</body></html>");
  ASSERT_TRUE(Load(Server().Url("/before.html")));
  std::promise<void> release;
  std::atomic<bool> isHolding{false};
  client_->onResourceLoad = [&isHolding, released = release.get_future().share()](const std::string& url) {
    if (url.ends_with("/held.txt")) {
      isHolding = true;
      released.wait_for(kDeadline);
    }
  };
  Run("fetch('/held.txt')");
  ASSERT_TRUE(PumpUntil([&] { return isHolding.load(); }));
  const std::string after = Server().Url("/after.html");
  client_->browser->GetMainFrame()->LoadURL(after);
  ASSERT_TRUE(PumpUntil([&] { return !client_->browsed.empty() && client_->browsed.back() == after; }));

  const std::weak_ptr<CefBrowser> browser = client_->browser;
  client_->browser->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(PumpUntil([&] { return client_->isClosed; }));
  client_->browser.reset();  // the client lets it go, as the program's handler does
  EXPECT_FALSE(browser.expired());
  release.set_value();

  EXPECT_TRUE(PumpUntil([&] {
    const auto resources = client_->Resources();
    return std::find(resources.begin(), resources.end(), "GET " + after) != resources.end();
  }));
  EXPECT_TRUE(PumpUntil([&] { return browser.expired(); }));
  client_->onResourceLoad = nullptr;
}

// A page that floods its console: the engine's log stays within its bound
// (the file and one older ".1"), and the engine keeps no log of its own in
// its profile.
TEST_F(PageEventsTest, AConsoleFloodKeepsTheEnginesLogWithinItsBound) {
  Server().Serve("/flood.html",
                 "<html><body><script>const big = 'x'.repeat(1 << 20);"
                 "for (let i = 0; i < 8; ++i) console.error(big);</script></body></html>");
  ASSERT_TRUE(Load(Server().Url("/flood.html")));
  ASSERT_TRUE(PumpUntil([&] { return client_->console.size() >= 8; }));
  const std::filesystem::path log = Profile().parent_path() / "web.log";
  const std::filesystem::path older = Profile().parent_path() / "web.log.1";
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(older); }));
  EXPECT_LE(std::filesystem::file_size(log), os::RotatingLog::kMaxBytes);
  EXPECT_LE(std::filesystem::file_size(older), os::RotatingLog::kMaxBytes);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Profile())) {
    EXPECT_NE(entry.path().filename(), "chrome_debug.log") << entry.path();
  }
}

TEST_F(PageEventsTest, ConsoleMessagesCarrySourceAndLine) {
  Server().Serve("/console.html",
                 "<html><body><script>\n"
                 "console.log('hello', 42, true, null, undefined, {a: 1});\n"
                 "throw new Error('boom');\n"
                 "</script></body></html>");
  ASSERT_TRUE(Load(Server().Url("/console.html")));
  ASSERT_TRUE(PumpUntil([&] { return client_->console.size() >= 2; }));
  EXPECT_EQ(client_->console[0].message, "hello 42 true null undefined Object");
  EXPECT_EQ(client_->console[0].source, Server().Url("/console.html"));
  EXPECT_EQ(client_->console[0].line, 2);
  EXPECT_EQ(client_->console[1].message, "Uncaught Error: boom");
  EXPECT_EQ(client_->console[1].line, 3);
}

// Serves "live://tests/handler.html" with a dump of the request, like the
// program's factory; refuses everything else.
class DumpHandler : public CefResourceHandler {
 public:
  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override {
    if (request->GetURL().find("handler.html") == std::string::npos) {
      return false;
    }
    body_ = "<html><body><pre>URL: " + request->GetURL() + "\nMethod: " + request->GetMethod();
    if (const auto post = request->GetPostData()) {
      for (const auto& element : post->GetElements()) {
        body_ += "\nBytes: " + element->GetBytes();
      }
    }
    body_ += "</pre><form method=post action='handler.html'><input name=field1 value=one></form></body></html>";
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& length, CefString&) override {
    response->SetMimeType("text/html");
    response->SetStatus(200);
    length = static_cast<std::int64_t>(body_.size());
  }
  bool ReadResponse(void* out, int bytesToRead, int& bytesRead, CefRefPtr<CefCallback>) override {
    bytesRead = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(bytesToRead), body_.size() - offset_));
    std::memcpy(out, body_.data() + offset_, static_cast<std::size_t>(bytesRead));
    offset_ += static_cast<std::size_t>(bytesRead);
    return bytesRead > 0;
  }
  void Cancel() override {}

 private:
  std::string body_;
  std::size_t offset_ = 0;
};

class DumpFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& scheme,
                                       CefRefPtr<CefRequest>) override {
    return scheme == "live" ? std::make_shared<DumpHandler>() : nullptr;
  }
};

TEST_F(PageEventsTest, TheLiveSchemeIsServedByItsFactory) {
  ASSERT_TRUE(CefRegisterSchemeHandlerFactory("live", "tests", std::make_shared<DumpFactory>()));
  ASSERT_TRUE(Load("live://tests/handler.html"));
  EXPECT_EQ(client_->addresses.back(), "live://tests/handler.html");
  EXPECT_EQ(client_->loadEnds.back().status, 200);
  EXPECT_EQ(Evaluate("document.querySelector('pre').textContent"), "URL: live://tests/handler.html\nMethod: GET");
  EXPECT_EQ(client_->browsed.back(), "live://tests/handler.html");
  Run("document.forms[0].submit()");
  ASSERT_TRUE(PumpUntil([&] { return client_->loadEnds.size() >= 2; }));
  EXPECT_EQ(Evaluate("document.querySelector('pre').textContent"),
            "URL: live://tests/handler.html\nMethod: POST\nBytes: field1=one");
  client_->browser->GetMainFrame()->LoadURL("live://tests/other.html");
  EXPECT_TRUE(PumpUntil([&] { return !client_->loadErrors.empty(); }));
  EXPECT_EQ(client_->loadErrors.back().url, "live://tests/other.html");
  EXPECT_TRUE(CefClearSchemeHandlerFactories());
}

TEST_F(PageEventsTest, TheHandlersQuotaLimitsWhatAPageCanStore) {
  Server().Serve("/store.html", R"(<html><body><script>
async function store(name, mebibytes) {
  const cache = await caches.open('test');
  try {
    await cache.put('/' + name, new Response(new Uint8Array(mebibytes * 1024 * 1024)));
    return 'stored ' + name;
  } catch (error) {
    return 'refused ' + name + ' ' + error.name;
  }
}
</script></body></html>)");
  ASSERT_TRUE(Load(Server().Url("/store.html")));
  client_->browser->GetMainFrame()->ExecuteJavaScript(
      "(async () => { const first = await store('a', 18); const second = await store('b', 3); "
      "cefQuery({request: 'storage:' + first + ', ' + second}); })()",
      "", 0);
  ASSERT_TRUE(PumpUntil([&] {
    return std::any_of(client_->queries.begin(), client_->queries.end(),
                       [](const auto& query) { return query.request.starts_with("storage:"); });
  }));
  EXPECT_EQ(client_->queries.back().request, "storage:stored a, refused b QuotaExceededError");
  const auto questions = client_->QuotaQuestions();
  EXPECT_NE(std::find(questions.begin(), questions.end(), 20 << 20), questions.end());
}

TEST_F(PageEventsTest, ACertificateForAnotherHostIsReportedWithItsChain) {
  const auto authority = testing_support::TestCertificate::MakeAuthority("Emberwatch Test CA");
  const auto certificate = testing_support::TestCertificate::MakeServer({"other.example"}, authority);
  httplib::SSLServer https(certificate.Certificate(), certificate.Key());
  https.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("secret", "text/html"); });
  testing_support::ServerThread running(https);
  const std::string url = running.Url("https", "/");
  client_->browser->GetMainFrame()->LoadURL(url);
  ASSERT_TRUE(PumpUntil([&] { return !client_->certificateErrors.empty(); }));
  const auto& error = client_->certificateErrors.front();
  EXPECT_LE(error.code, -200);
  EXPECT_GT(error.code, -300);
  EXPECT_EQ(error.url, url);
  EXPECT_NE(error.status, 0u);
  ASSERT_TRUE(error.certificate);
  EXPECT_EQ(error.certificate->GetSubject()->GetDisplayName(), "other.example");
  EXPECT_EQ(error.certificate->GetIssuer()->GetDisplayName(), "Emberwatch Test CA");
  EXPECT_TRUE(error.certificate->GetPEMEncoded().starts_with("-----BEGIN CERTIFICATE-----"));
  EXPECT_FALSE(error.certificate->GetSerialNumber().empty());
  EXPECT_LT(error.certificate->GetValidStart(), error.certificate->GetValidExpiry());
  ASSERT_TRUE(PumpUntil([&] { return !client_->loadErrors.empty(); }));
  EXPECT_EQ(client_->loadErrors.front().code, error.code);
  EXPECT_TRUE(std::none_of(client_->loadEnds.begin(), client_->loadEnds.end(),
                           [](const auto& end) { return end.status == 200; }));
}

TEST_F(PageEventsTest, ACrashedRendererIsReportedAndTheNextLoadWorks) {
  Server().Serve("/before.html", "<html><body>before</body></html>");
  ASSERT_TRUE(Load(Server().Url("/before.html")));
  client_->browser->GetMainFrame()->LoadURL("chrome://crash");
  ASSERT_TRUE(PumpUntil([&] { return !client_->terminations.empty(); }));
  EXPECT_EQ(client_->terminations.front(), TS_PROCESS_CRASHED);
  Server().Serve("/after.html", "<html><body>after</body></html>");
  ASSERT_TRUE(Load(Server().Url("/after.html")));
  EXPECT_EQ(Evaluate("document.body.textContent"), "after");
}

TEST_F(PageEventsTest, ThePointerShapeFollowsThePage) {
  Server().Serve("/cursor.html",
                 "<html><body style='margin:0'><div style='cursor:pointer;width:100px;height:50px'></div>"
                 "<div style='cursor:text;width:100px;height:50px'></div></body></html>");
  ASSERT_TRUE(Load(Server().Url("/cursor.html")));
  const auto host = client_->browser->GetHost();
  // Moves within one animation frame merge, as they do for a real pointer.
  const auto moveAndWait = [&](int x, int y, std::size_t shapes) {
    host->SendMouseMoveEvent(CefMouseEvent{x, y, 0}, false);
    return PumpUntil([&] { return client_->cursors.size() >= shapes; });
  };
  EXPECT_TRUE(moveAndWait(10, 10, 1));
  host->SendMouseMoveEvent(CefMouseEvent{20, 20, 0}, false);
  EXPECT_TRUE(moveAndWait(10, 60, 2));
  EXPECT_TRUE(moveAndWait(10, 150, 3));
  EXPECT_EQ(client_->cursors, (std::vector<cef_cursor_type_t>{CT_HAND, CT_IBEAM, CT_POINTER}));
}

TEST_F(PageEventsTest, ADragOutOfThePageIsAskedForAndDropped) {
  Server().Serve("/drag.html",
                 "<html><body style='margin:0'><div draggable=true style='width:100px;height:100px;background:red' "
                 "ondragstart=\"event.dataTransfer.setData('text/plain', 'x');\" ondragend=\"console.log('drag ended')\"></div></body></html>");
  ASSERT_TRUE(Load(Server().Url("/drag.html")));
  const auto host = client_->browser->GetHost();
  host->SendMouseMoveEvent(CefMouseEvent{20, 20, 0}, false);
  host->SendMouseClickEvent(CefMouseEvent{20, 20, EVENTFLAG_LEFT_MOUSE_BUTTON}, MBT_LEFT, false, 1);
  for (int x = 25; x <= 120; x += 5) {
    host->SendMouseMoveEvent(CefMouseEvent{x, 20 + x / 4, EVENTFLAG_LEFT_MOUSE_BUTTON}, false);
    Evaluate("0");  // one move per frame, as a hand would
  }
  host->SendMouseClickEvent(CefMouseEvent{120, 50, 0}, MBT_LEFT, true, 1);
  EXPECT_TRUE(PumpUntil([&] { return client_->dragStarts == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return HasConsole("drag ended"); }));
}

TEST_F(PageEventsTest, SourceAndDeveloperToolsOpenAsPagesOfTheirOwn) {
  std::vector<std::pair<std::string, std::string>> opened;
  CefSetPageWindowOpener([&](const CefString& url, const CefString& title, os::HWND) { opened.emplace_back(url, title); });
  Server().Serve("/source.html", "<html><body><p id=p>source me</p><script>console.log('said')</script></body></html>");
  const std::string url = Server().Url("/source.html");
  ASSERT_TRUE(Load(url));
  client_->browser->GetMainFrame()->ViewSource();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair("view-source:" + url, std::string("view-source")));
  client_->browser->GetHost()->ShowDevTools(CefWindowInfo{}, client_, CefBrowserSettings{});
  ASSERT_TRUE(PumpUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1].second, "DevTools");
  const std::string prefix = "data:text/html;base64,";
  ASSERT_TRUE(opened[1].first.starts_with(prefix));
  std::string page;
  {
    const std::string encoded = opened[1].first.substr(prefix.size());
    page = codec::Base64::Decode(encoded).value_or("");
  }
  EXPECT_NE(page.find("&lt;p id=&quot;p&quot;&gt;source me&lt;/p&gt;"), std::string::npos) << page;
  EXPECT_NE(page.find("said"), std::string::npos);
  // the engine shows a source view
  const std::size_t loads = client_->loadEnds.size();
  client_->browser->GetMainFrame()->LoadURL("view-source:" + url);
  EXPECT_TRUE(PumpUntil([&] { return client_->loadEnds.size() > loads; }));
  CefSetPageWindowOpener(nullptr);
}

class PopupTest : public PageEventsTest {
 protected:
  void SetUp() override {
    PageEventsTest::SetUp();
    const std::filesystem::path opener = folder_ / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (folder_ / "opened").string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("PATH", (folder_.Path().string() + ":" + getenv("PATH")).c_str(), 1);
    Server().Serve("/popup.html",
                   "<html><body style='margin:0'><button id=b style='width:100px;height:40px' "
                   "onclick=\"window.opened = window.open('https://example.invalid/next')\">open</button>"
                   "<a id=link href='/other.html' style='display:block;width:100px;height:40px'>link</a>"
                   "<button style='width:100px;height:40px' onclick=\"window.opened = "
                   "window.open('https://example.invalid/small', 'small', 'width=300,height=200')\">small</button>"
                   "</body></html>");
    ASSERT_TRUE(Load(Server().Url("/popup.html")));
  }

  void Click(int x, int y, cef_mouse_button_type_t button) {
    CefMouseEvent event{x, y, 0};
    client_->browser->GetHost()->SendMouseClickEvent(event, button, false, 1);
    client_->browser->GetHost()->SendMouseClickEvent(event, button, true, 1);
  }

  std::string Opened() { return testing_support::ReadFile(folder_ / "opened"); }

  testing_support::TempDir folder_;
};

TEST_F(PopupTest, AnAllowedPopupOpensInTheDesktopBrowserAndNoPageStays) {
  Click(20, 20, MBT_LEFT);
  ASSERT_TRUE(PumpUntil([&] { return !client_->popups.empty(); }));
  EXPECT_EQ(client_->popups.front().url, "https://example.invalid/next");
  EXPECT_EQ(client_->popups.front().disposition, WOD_NEW_FOREGROUND_TAB);
  EXPECT_TRUE(PumpUntil([&] { return Opened() == "https://example.invalid/next"; }));
  EXPECT_TRUE(PumpUntil([&] { return Evaluate("window.opened ? window.opened.closed : 'none'") == "true"; }));
}

TEST_F(PopupTest, AWindowOfAGivenSizeIsAPopup) {
  Click(20, 100, MBT_LEFT);
  ASSERT_TRUE(PumpUntil([&] { return !client_->popups.empty(); }));
  EXPECT_EQ(client_->popups.front().url, "https://example.invalid/small");
  EXPECT_EQ(client_->popups.front().disposition, WOD_NEW_POPUP);
}

TEST_F(PopupTest, ARefusedPopupOpensNothing) {
  client_->cancelPopups = true;
  Click(20, 20, MBT_LEFT);
  ASSERT_TRUE(PumpUntil([&] { return !client_->popups.empty(); }));
  EXPECT_TRUE(PumpUntil([&] { return Evaluate("window.opened ? window.opened.closed : 'none'") == "true"; }));
  EXPECT_EQ(Opened(), "");
}

TEST_F(PopupTest, AMiddleClickOnALinkIsDroppedWhenTheHandlerSaysSo) {
  Click(20, 60, MBT_MIDDLE);
  ASSERT_TRUE(PumpUntil([&] { return !client_->newTabs.empty(); }));
  EXPECT_EQ(client_->newTabs.front().url, Server().Url("/other.html"));
  EXPECT_EQ(client_->newTabs.front().disposition, WOD_NEW_BACKGROUND_TAB);
  EXPECT_EQ(Evaluate("location.pathname"), "/popup.html");
  EXPECT_TRUE(client_->popups.empty());
}

}  // namespace
}  // namespace browser_test
