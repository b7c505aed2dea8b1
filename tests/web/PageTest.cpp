#include "PageTest.h"

#include <json/value.h>
#include <json/writer.h>

#include <filesystem>
#include <map>

#include "ProgramLocale.h"
#include "ReadFile.h"

namespace web_test {

namespace {

constexpr const char* kOtherQueryName = "outsideQuery";

std::string ContentTypeOf(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"}, {".json", "application/json"}};
  const auto found = types.find(file.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

// Every file under web/ at its path below it, as the page hosts serve them.
void ServeWebRoot(browser_test::PageServer& server) {
  const std::filesystem::path root(WEB_ROOT);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // For example, web/tools/dist/index.html is served as /tools/dist/index.html.
      const std::string path = "/" + entry.path().lexically_relative(root).generic_string();
      server.Serve(path, testing_support::ReadFile(entry.path()), ContentTypeOf(entry.path()));
    }
  }
}

}  // namespace

void PageTest::SetUp() {
  // Outlives the single test, so tests in the same language share a runtime. It starts empty, so
  // the first test always starts one.
  static std::string runtimeLanguage;  // that of the runtime's engines
  const std::string language = testing_support::UseProgramLocale(Locale());
  ASSERT_FALSE(language.empty()) << Locale() << " is not installed";
  if (language != runtimeLanguage) {
    StopRuntime();
    ASSERT_TRUE(StartRuntime());
    // Set only after a successful start; after a failed one the next test tries again.
    runtimeLanguage = language;
  }
  BrowserFixture::SetUp();
  ServeWebRoot(Server());
  // `true` puts program_ first in line. It declines the fixture's read-backs, which then go on to
  // the next handler.
  client_->router->AddHandler(&program_, true);
}

void PageTest::TearDown() {
  BrowserFixture::TearDown();
  // SetUp can stop at an assertion before the fixture's own SetUp has run.
  if (client_) {
    client_->router->RemoveHandler(&program_);
  }
}

bool PageTest::Open(const std::string& pathAndQuery, int width, int height) {
  // The size is set before the load, so the page starts out with it.
  client_->viewRect = {0, 0, width, height};
  client_->browser->GetHost()->WasResized();
  if (!Load(Server().Url(pathAndQuery))) {
    return false;
  }
  if (isWithoutBridge_) {
    // The page's own start has run without cefQuery by now. Each load brings a fresh window
    // object, so this is repeated for every page, and before the first evaluation below.
    client_->browser->GetMainFrame()->ExecuteJavaScript(std::string("window.cefQuery = window.") + kOtherQueryName,
                                                        "", 0);
  }
  // The resize reaches the page with a delay; the view is ready once the page itself reports, say,
  // "800x600".
  return EventuallyEvaluates("innerWidth + 'x' + innerHeight", std::to_string(width) + "x" + std::to_string(height));
}

// The router takes its function names when it is created, so other names need a new router, and
// with it a new client and browser. program_ is not added to the new router, so it gets no
// commands from then on. Call this before Open, as the browser with the current page is closed.
void PageTest::UseEngineWithoutBridge() {
  client_->router->RemoveHandler(&program_);
  client_->browser->GetHost()->CloseBrowser(true);
  // The old client has to stay until its browser has closed; the assignment below lets go of it.
  ASSERT_TRUE(PumpUntil([&] { return client_->isClosed; }));
  client_ = std::make_shared<browser_test::BrowserTestClient>();
  browser::CefMessageRouterConfig otherNames;
  otherNames.js_query_function = kOtherQueryName;
  otherNames.js_cancel_function = std::string(kOtherQueryName) + "Cancel";
  client_->router = browser::CefMessageRouterBrowserSide::Create(otherNames);
  client_->router->AddHandler(client_.get(), false);
  ASSERT_TRUE(CreateBrowser(client_));
  isWithoutBridge_ = true;
}

std::string PageTest::TextOf(const std::string& selector) {
  return Evaluate("document.querySelector(" + Quoted(selector) + ")?.textContent ?? ''");
}

bool PageTest::EventuallyHasText(const std::string& selector, const std::string& expected) {
  return EventuallyEvaluates("document.querySelector(" + Quoted(selector) + ")?.textContent ?? ''", expected);
}

bool PageTest::ClickOn(const std::string& selector) {
  // Gives "25 40" for a box at 10,30 that is 30 wide and 20 high, or "nowhere", which has no space
  // in it, when nothing matches. The numbers are relative to the viewport, as mouse events expect.
  const std::string middle = Evaluate("(() => { const box = document.querySelector(" + Quoted(selector) +
                                      ")?.getBoundingClientRect(); return box ? Math.round(box.x + box.width / 2) + "
                                      "' ' + Math.round(box.y + box.height / 2) : 'nowhere'; })()");
  const std::size_t space = middle.find(' ');
  if (space == std::string::npos) {
    ADD_FAILURE() << "no place for " << selector << ": " << middle;
    return false;
  }
  const browser::CefMouseEvent event{std::stoi(middle.substr(0, space)), std::stoi(middle.substr(space + 1)), 0};
  const auto host = client_->browser->GetHost();
  // The move comes first, so the page sees the pointer arrive before the press and the release.
  host->SendMouseMoveEvent(event, false);
  host->SendMouseClickEvent(event, browser::MBT_LEFT, false, 1);
  host->SendMouseClickEvent(event, browser::MBT_LEFT, true, 1);
  return true;
}

bool PageTest::FitsTheView() {
  return Evaluate("document.documentElement.scrollWidth <= innerWidth && "
                  "document.documentElement.scrollHeight <= innerHeight") == "true";
}

// A JSON string is also a JavaScript literal: a"b becomes "a\"b", so quotes in a selector cannot
// end the script's string early.
std::string PageTest::Quoted(const std::string& text) {
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  return Json::writeString(compact, Json::Value(text));
}

}  // namespace web_test
