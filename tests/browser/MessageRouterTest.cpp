#include "page/MessageRouter.h"

#include <gtest/gtest.h>

#include <thread>

#include "MessageLoop.h"
#include "page/QueryMessages.h"

namespace browser {
namespace {

class FakeFrame : public CefFrame {
 public:
  bool IsMain() const override { return true; }
  std::int64_t GetIdentifier() const override { return 7; }
  CefString GetURL() const override { return "http://page/"; }
  CefString GetSecurityOrigin() const override { return "http://page"; }
  CefRefPtr<CefBrowser> GetBrowser() const override { return nullptr; }
  void LoadURL(const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  void ViewSource() override {}
};

// Records what the router sends back to the page.
class FakeBrowser : public CefBrowser {
 public:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  CefRefPtr<CefFrame> GetMainFrame() override { return frame_; }
  CefRefPtr<CefFrame> GetFrame(std::int64_t identifier) override { return identifier == 7 ? frame_ : nullptr; }
  int GetIdentifier() const override { return 1; }
  bool IsSame(const CefRefPtr<CefBrowser>& other) const override { return other.get() == this; }
  void StopLoad() override {}
  bool SendProcessMessage(cef_process_id_t, CefRefPtr<CefProcessMessage> message) override {
    const auto& arguments = message->GetArgumentList();
    answers.push_back(std::to_string(std::get<std::int64_t>(arguments[2])) + " " +
                      (std::get<std::int64_t>(arguments[3]) ? "ok " : "failed ") +
                      std::to_string(std::get<std::int64_t>(arguments[4])) + " " + std::get<CefString>(arguments[5]));
    return true;
  }

  std::vector<std::string> answers;

 private:
  CefRefPtr<CefFrame> frame_ = std::make_shared<FakeFrame>();
};

class KeepingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t, const CefString& request, bool,
               CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) override {
    if (request == "not mine") {
      return false;
    }
    callbacks.push_back(callback);
    return true;
  }
  void OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t queryId) override {
    cancelled.push_back(queryId);
  }
  std::vector<CefRefPtr<CefMessageRouterBrowserSide::Callback>> callbacks;
  std::vector<std::int64_t> cancelled;
};

class MessageRouterTest : public ::testing::Test {
 protected:
  void SetUp() override { router_->AddHandler(&handler_, false); }
  void TearDown() override { router_->RemoveHandler(&handler_); }

  bool Query(std::int64_t pageId, const std::string& request, bool persistent = false) {
    auto message = CefProcessMessage::Create(page::query_messages::kQuery);
    message->GetArgumentList() = {std::int64_t{7}, std::int64_t{3}, pageId, request, std::int64_t{persistent}};
    return router_->OnProcessMessageReceived(browser_, PID_RENDERER, message);
  }
  void Cancel(std::int64_t pageId) {
    auto message = CefProcessMessage::Create(page::query_messages::kCancel);
    message->GetArgumentList() = {std::int64_t{7}, std::int64_t{3}, pageId};
    router_->OnProcessMessageReceived(browser_, PID_RENDERER, message);
  }

  std::shared_ptr<FakeBrowser> browser_ = std::make_shared<FakeBrowser>();
  engine::UiTaskQueue ui_;  // never opened: answers are given where they are made
  CefRefPtr<CefMessageRouterBrowserSide> router_ = std::make_shared<page::MessageRouter>(ui_);
  KeepingHandler handler_;
};

TEST_F(MessageRouterTest, EachQueryIsAnsweredOnceInTheContextThatAsked) {
  ASSERT_TRUE(Query(11, "a", true));
  ASSERT_TRUE(Query(12, "b"));
  EXPECT_EQ(router_->GetPendingCount(browser_, nullptr), 2);
  handler_.callbacks[0]->Success("first");
  handler_.callbacks[0]->Success("second");
  handler_.callbacks[1]->Failure(5, "no");
  handler_.callbacks[1]->Success("late");
  EXPECT_EQ(browser_->answers, (std::vector<std::string>{"11 ok 0 first", "12 failed 5 no"}));
  EXPECT_EQ(router_->GetPendingCount(browser_, nullptr), 0);
}

TEST_F(MessageRouterTest, AQueryNoHandlerTakesFails) {
  ASSERT_TRUE(Query(13, "not mine"));
  EXPECT_EQ(browser_->answers, std::vector<std::string>{"13 failed -1 Unhandled"});
}

TEST_F(MessageRouterTest, CancelledQueriesAreToldAndNeverAnswered) {
  Query(14, "x");
  Query(15, "y");
  Cancel(14);
  EXPECT_EQ(handler_.cancelled.size(), 1u);
  router_->OnBeforeBrowse(browser_, browser_->GetMainFrame());
  EXPECT_EQ(handler_.cancelled.size(), 2u);
  handler_.callbacks[0]->Success("late");
  handler_.callbacks[1]->Success("late");
  EXPECT_TRUE(browser_->answers.empty());
}

TEST_F(MessageRouterTest, OtherMessagesAreNotTheRouters) {
  EXPECT_FALSE(router_->OnProcessMessageReceived(browser_, PID_RENDERER, CefProcessMessage::Create("other")));
  auto malformed = CefProcessMessage::Create(page::query_messages::kQuery);
  malformed->GetArgumentList() = {std::int64_t{7}};
  EXPECT_TRUE(router_->OnProcessMessageReceived(browser_, PID_RENDERER, malformed));
  EXPECT_TRUE(handler_.callbacks.empty());
}

// With the UI task queue open, an answer given on a worker waits for the
// router's thread.
class OpenQueueRouterTest : public MessageRouterTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.Open());
    MessageRouterTest::SetUp();
  }
  void TearDown() override {
    MessageRouterTest::TearDown();
    ui_.Close();  // while its loop is there
  }

  os::MessageLoop loop_;
};

TEST_F(OpenQueueRouterTest, AnAnswerGivenOnAWorkerIsSentOnTheRoutersThread) {
  ASSERT_TRUE(Query(16, "a"));
  std::thread([&] { handler_.callbacks[0]->Success("from a worker"); }).join();
  EXPECT_TRUE(browser_->answers.empty());
  EXPECT_EQ(router_->GetPendingCount(browser_, nullptr), 1);
  ui_.RunPending();
  EXPECT_EQ(browser_->answers, std::vector<std::string>{"16 ok 0 from a worker"});
  EXPECT_EQ(router_->GetPendingCount(browser_, nullptr), 0);
}

}  // namespace
}  // namespace browser
