#include "BrowserFixture.h"

#include <atomic>
#include <future>

#include "CefRuntime.h"
#include "CefSchemeHandler.h"

namespace browser_test {
namespace {

class QueryRouterTest : public BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    Server().Serve("/query.html", "<html><body>query</body></html>");
    ASSERT_TRUE(Load(Server().Url("/query.html")));
  }

  void Run(const std::string& script) { client_->browser->GetMainFrame()->ExecuteJavaScript(script, "", 0); }

  bool HasQuery(const std::string& request) {
    return std::any_of(client_->queries.begin(), client_->queries.end(),
                       [&](const auto& query) { return query.request == request; });
  }
  bool WaitForQuery(const std::string& request) {
    return PumpUntil([&] { return HasQuery(request); });
  }
  std::vector<std::string> ConsoleTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : client_->console) {
      texts.push_back(message.message);
    }
    return texts;
  }
};

TEST_F(QueryRouterTest, ASuccessCarriesTheHandlersText) {
  Run("cefQuery({request: 'hello \"you\"\\n', onSuccess: r => cefQuery({request: 'got:' + r})})");
  EXPECT_TRUE(WaitForQuery("got:echo:hello \"you\"\n"));
  EXPECT_EQ(client_->queries.front().frameIdentifier, client_->browser->GetMainFrame()->GetIdentifier());
}

TEST_F(QueryRouterTest, AFailureCarriesCodeAndText) {
  Run("cefQuery({request: 'fail:x', onFailure: (code, text) => cefQuery({request: 'failed:' + code + ':' + text})})");
  EXPECT_TRUE(WaitForQuery("failed:5:refused x"));
}

TEST_F(QueryRouterTest, AQueryNobodyTakesFails) {
  client_->router->RemoveHandler(client_.get());
  Run("cefQuery({request: 'anyone?', onFailure: (code, text) => console.log('failed', code, text)})");
  EXPECT_TRUE(PumpUntil([&] { return !client_->console.empty(); }));
  EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"failed -1 Unhandled"});
}

TEST_F(QueryRouterTest, APersistentQueryIsAnsweredOnce) {
  Run("cefQuery({request: 'twice:x', persistent: true, onSuccess: r => console.log('answer', r)})");
  ASSERT_TRUE(PumpUntil([&] { return !client_->console.empty(); }));
  Evaluate("'round trip'");
  EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"answer first"});
  EXPECT_TRUE(client_->queries.front().persistent);
}

TEST_F(QueryRouterTest, ACancelledQueryIsWithdrawnAndItsLateAnswerDropped) {
  Run("window.held = cefQuery({request: 'hold:1', onSuccess: r => console.log('late', r)}); 0");
  ASSERT_TRUE(WaitForQuery("hold:1"));
  EXPECT_EQ(client_->router->GetPendingCount(client_->browser, nullptr), 1);
  Run("cefQueryCancel(held)");
  ASSERT_TRUE(PumpUntil([&] { return client_->cancelledQueries.size() == 1; }));
  EXPECT_EQ(client_->router->GetPendingCount(client_->browser, nullptr), 0);
  client_->heldQueries.front()->Success("too late");
  Evaluate("'round trip'");
  EXPECT_TRUE(client_->console.empty());
}

TEST_F(QueryRouterTest, ANavigationCancelsTheQueriesOfThePage) {
  Run("cefQuery({request: 'hold:2'})");
  ASSERT_TRUE(WaitForQuery("hold:2"));
  Server().Serve("/next.html", "<html><body>next</body></html>");
  ASSERT_TRUE(Load(Server().Url("/next.html")));
  EXPECT_EQ(client_->cancelledQueries.size(), 1u);
  EXPECT_EQ(client_->router->GetPendingCount(client_->browser, nullptr), 0);
}

// Same-origin frames share the page's process; a frame of another site
// (localhost against 127.0.0.1) runs in a process of its own.
class SubFrameQueryTest : public QueryRouterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SubFrameQueryTest, AQueryFromASubFrameIsAnsweredInThatFrame) {
  Server().Serve("/child.html",
                 "<html><body><script>cefQuery({request: 'from child', onSuccess: r => "
                 "cefQuery({request: 'child got ' + r + ' at ' + location.pathname})});</script></body></html>");
  std::string childUrl = Server().Url("/child.html");
  if (std::string(GetParam()) == "other site") {
    childUrl.replace(childUrl.find("127.0.0.1"), 9, "localhost");
  }
  Server().Serve("/parent.html", "<html><body><iframe src='" + childUrl + "'></iframe></body></html>");
  ASSERT_TRUE(Load(Server().Url("/parent.html")));
  ASSERT_TRUE(WaitForQuery("child got echo:from child at /child.html"));
  const auto& query = client_->queries.front();
  EXPECT_EQ(query.request, "from child");
  EXPECT_EQ(query.frameUrl, childUrl);
  EXPECT_NE(query.frameIdentifier, client_->browser->GetMainFrame()->GetIdentifier());
  const CefRefPtr<CefFrame> child = client_->browser->GetFrame(query.frameIdentifier);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->IsMain());
  EXPECT_EQ(EvaluateIn(child, "location.pathname"), "/child.html");
}

// A resource handler that holds its request until the test lets it go.
class HeldHandler : public CefResourceHandler {
 public:
  explicit HeldHandler(std::shared_future<void> release, std::atomic<bool>& isHolding)
      : release_(std::move(release)), isHolding_(isHolding) {}
  bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
    isHolding_ = true;
    release_.wait_for(std::chrono::seconds{60});
    callback->Continue();
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& length, CefString&) override {
    response->SetMimeType("text/plain");
    response->SetStatus(200);
    length = 0;
  }
  bool ReadResponse(void*, int, int& bytesRead, CefRefPtr<CefCallback>) override {
    bytesRead = 0;
    return false;
  }
  void Cancel() override {}

 private:
  std::shared_future<void> release_;
  std::atomic<bool>& isHolding_;
};

class HeldFactory : public CefSchemeHandlerFactory {
 public:
  HeldFactory(std::shared_future<void> release, std::atomic<bool>& isHolding)
      : release_(std::move(release)), isHolding_(isHolding) {}
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                       CefRefPtr<CefRequest>) override {
    return std::make_shared<HeldHandler>(release_, isHolding_);
  }

 private:
  std::shared_future<void> release_;
  std::atomic<bool>& isHolding_;
};

// A handler that takes its time holds up its own request only: the page's
// queries go on being answered meanwhile.
TEST_F(QueryRouterTest, ASlowResourceHandlerDelaysNoQuery) {
  std::promise<void> release;
  std::atomic<bool> isHolding{false};
  ASSERT_TRUE(CefRegisterSchemeHandlerFactory("held", "tests", std::make_shared<HeldFactory>(release.get_future().share(), isHolding)));
  // The page's own spelling of "held://tests/slow.txt".
  Run("const image = new Image(); image.onerror = image.onload = () => cefQuery({request: 'slow one done'});"
      "image.src = 'http://tests.held.invalid/slow.txt'");
  ASSERT_TRUE(PumpUntil([&] { return isHolding.load(); }));

  Run("cefQuery({request: 'meanwhile'})");
  EXPECT_TRUE(WaitForQuery("meanwhile"));
  EXPECT_FALSE(HasQuery("slow one done"));
  release.set_value();
  EXPECT_TRUE(WaitForQuery("slow one done"));
  EXPECT_TRUE(CefClearSchemeHandlerFactories());
}

// A page, or a frame of another site inside it, that makes its query's
// payload deeper than any reader should follow: the query fails, the
// program runs on and answers the next one.
TEST_P(SubFrameQueryTest, ADeepPayloadFailsItsQueryAndTheNextIsAnswered) {
  const std::string deepQuery =
      "<script>const real = JSON.stringify;"
      "JSON.stringify = () => '['.repeat(5000) + ']'.repeat(5000);"
      "cefQuery({request: 'deep', onFailure: code => { JSON.stringify = real;"
      " cefQuery({request: 'next after ' + code, onSuccess: r => cefQuery({request: 'got ' + r})}); }});</script>";
  std::string childUrl = Server().Url("/deep-child.html");
  if (std::string(GetParam()) == "other site") {
    childUrl.replace(childUrl.find("127.0.0.1"), 9, "localhost");
  }
  Server().Serve("/deep-child.html", "<html><body>" + deepQuery + "</body></html>");
  Server().Serve("/deep.html", "<html><body>" + deepQuery + "<iframe src='" + childUrl + "'></iframe></body></html>");
  ASSERT_TRUE(Load(Server().Url("/deep.html")));

  EXPECT_TRUE(PumpUntil([&] {
    return std::count_if(client_->queries.begin(), client_->queries.end(),
                         [](const auto& query) { return query.request == "got echo:next after 400"; }) == 2;
  }));
  EXPECT_FALSE(HasQuery("deep"));
}

INSTANTIATE_TEST_SUITE_P(Frames, SubFrameQueryTest, ::testing::Values("same site", "other site"),
                         [](const auto& info) { return std::string(info.param) == "same site" ? "SameSite" : "OtherSite"; });

}  // namespace
}  // namespace browser_test
