/*
 * Runs the net request functions against a loopback HTTP server and checks the Response each one
 * hands back: status, body and libcurl error. Fixture tests share the routes that AddRoutes
 * installs and build their addresses with Url. Tests of cancellation and process exit use a
 * SilentListener instead, so that a transfer is still waiting when the test acts on it. Short
 * limits end a transfer that gets no answer, while long ones leave cancellation as the only quick
 * way out. Results of GetAsync arrive on other threads and are gathered under a mutex in a shared
 * record that the test polls.
 */
#include "HttpRequests.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <unistd.h>

#include "SilentListener.h"
#include "UnresolvableHost.h"
#include "TestHttpServer.h"
#include "WaitFor.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using testing_support::SilentListener;
using testing_support::WaitFor;

// Generous enough for loopback, small enough that a failing case ends fast.
TransferLimits QuickLimits() {
  TransferLimits limits;
  limits.connectTimeout = 2s;
  limits.lowSpeedTime = 1s;
  // The shortest of the three limits, so it is the one a transfer without an answer meets first,
  // ahead of the 1 s and 2 s above.
  limits.totalTimeout = 300ms;
  return limits;
}

// Long limits, for transfers that must end through cancellation alone.
TransferLimits PatientLimits() {
  TransferLimits limits;
  // Both limits lie far beyond the 5 s and 500 ms the cancel tests wait, so a transfer that ends
  // within those waits was not ended by a limit.
  limits.lowSpeedTime = 30s;
  limits.totalTimeout = 30s;
  return limits;
}

void AddRoutes(httplib::Server& server) {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("root", "text/plain");
  });
  server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  // The digits in the path become the body's length, so a test picks the exact size: /bytes/1001
  // answers with 1001 times 'x'.
  server.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
  });
  server.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
  // The server's own answer here is an ordinary redirect; it is the client that must refuse to
  // follow it to another protocol.
  server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/hostname");
  });
  server.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("ftp://127.0.0.1/");
  });
}

class HttpRequestsTest : public testing::Test {
 protected:
  // The routes are in place before the server starts, so the first request already finds them.
  // GoogleTest builds the fixture anew for each test, so no two tests share a server.
  HttpRequestsTest() {
    AddRoutes(server_.Server());
    server_.Start();
  }
  // The path is joined directly to the host and must begin with a slash.
  std::string Url(const std::string& path) const { return "http://" + server_.Host() + path; }

  testing_support::TestHttpServer server_;
};

TEST_F(HttpRequestsTest, GetKeepsStatusAndBodyOfEveryAnswer) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  // A 404 or 500 is still an answer, so its body is kept and the error stays CURLE_OK. The /hop
  // row shows that redirects are followed: the status and body are those of /ok, not of the
  // redirect.
  for (const Case& c : {Case{"/ok", 200, "hello"}, Case{"/missing", 404, "not here"},
                        Case{"/broken", 500, "oops"}, Case{"/hop", 200, "hello"}}) {
    SCOPED_TRACE(c.path);
    const Response response = Get(Url(c.path), QuickLimits());
    EXPECT_EQ(response.status_code, c.status);
    EXPECT_EQ(response.text, c.body);
    EXPECT_EQ(response.error.code, CURLE_OK);
    EXPECT_EQ(response.error.message, "");
  }
}

TEST_F(HttpRequestsTest, BodyOverTheCapFailsTheTransfer) {
  TransferLimits limits = QuickLimits();
  limits.maxBodyBytes = 1000;

  // The cap is inclusive: 1000 bytes pass under a cap of 1000, and byte 1001 fails the transfer.
  const Response atCap = Get(Url("/bytes/1000"), limits);
  EXPECT_EQ(atCap.status_code, 200);
  EXPECT_EQ(atCap.text.size(), 1000u);

  // The server answers 200 here as well, yet the caller gets status 0 and no text, never a body
  // cut off at the cap. CURLE_WRITE_ERROR is what libcurl reports when a write callback does not
  // accept the data it is given.
  const Response overCap = Get(Url("/bytes/1001"), limits);
  EXPECT_EQ(overCap.status_code, 0);
  EXPECT_EQ(overCap.text, "");
  EXPECT_EQ(overCap.error.code, CURLE_WRITE_ERROR);
  EXPECT_NE(overCap.error.message.find("exceeded"), std::string::npos) << overCap.error.message;
}

TEST_F(HttpRequestsTest, FailedTransfersGiveStatusZeroWithTheLibcurlError) {
  SilentListener silent;
  struct Case {
    const char* name;
    std::string url;
    CURLcode code;
  };
  // The last three rows expect the same code, because a protocol other than HTTP is refused both
  // as a redirect's target and as the address first asked for.
  const std::vector<Case> cases = {
      {"never answers", silent.Url(), CURLE_OPERATION_TIMEDOUT},
      {"unresolvable host", "http://" + testing_support::kUnresolvableHost + "/", CURLE_COULDNT_RESOLVE_HOST},
      {"redirect to a file", Url("/to-file"), CURLE_UNSUPPORTED_PROTOCOL},
      {"redirect to FTP", Url("/to-ftp"), CURLE_UNSUPPORTED_PROTOCOL},
      {"file URL", "file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const Response response = Get(c.url, QuickLimits());
    // Leaves wide room above the 300 ms limit for a slow machine, yet still catches a case where
    // the limits do not take hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(response.status_code, 0);
    EXPECT_EQ(response.text, "");
    EXPECT_EQ(response.error.code, c.code);
    EXPECT_NE(response.error.message, "");
  }
}

TEST(HttpRequestsCancelTest, CancelFlagAbortsATransferInProgress) {
  SilentListener silent;
  CancelFlag cancel{false};
  // Get blocks, so it runs on a thread of its own. The future is declared last and so is destroyed
  // first; its destructor waits for the task, which keeps the listener and the flag alive for as
  // long as the transfer refers to them.
  auto pending = std::async(std::launch::async, [&] { return Get(silent.Url(), PatientLimits(), &cancel); });
  // Setting the flag before the connection exists would test a transfer that never got going, not
  // one in progress.
  ASSERT_TRUE(WaitFor([&] { return silent.HasPendingConnection(); }));

  cancel = true;

  // Nothing wakes the transfer here, so the wait must outlast libcurl's own interval between
  // checks of the flag, and still end well before the 30 s limits.
  ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
  const Response response = pending.get();
  EXPECT_EQ(response.status_code, 0);
  EXPECT_EQ(response.error.code, CURLE_ABORTED_BY_CALLBACK);
}

// libcurl tests a transfer's cancel flag about once a second while the
// server is silent; a woken transfer must end long before that.
constexpr auto kWokenTransferEnds = 500ms;

TEST(HttpRequestsCancelTest, WakeTransfersEndsCancelledTransfersAtOnceAndNoOther) {
  SilentListener silent;
  CancelFlag cancelFirst{false};
  CancelFlag cancelSecond{false};
  auto first = std::async(std::launch::async, [&] { return Get(silent.Url(), PatientLimits(), &cancelFirst); });
  auto second = std::async(std::launch::async, [&] { return Get(silent.Url(), PatientLimits(), &cancelSecond); });
  ASSERT_TRUE(WaitFor([&] { return silent.HasPendingConnection(); }));

  // The first round cancels one transfer and wakes both, so the second must go on running: a wake
  // without a set flag ends nothing. The second round then cancels that one too.
  for (auto [cancel, pending] : {std::pair{&cancelFirst, &first}, std::pair{&cancelSecond, &second}}) {
    *cancel = true;
    WakeTransfers();
    ASSERT_EQ(pending->wait_for(kWokenTransferEnds), std::future_status::ready);
    // A future's get can be called only once. The second future is merely asked with a zero wait
    // in the first round, so its result is still there for the second.
    EXPECT_EQ(pending->get().error.code, CURLE_ABORTED_BY_CALLBACK);
    if (pending == &first) {
      EXPECT_EQ(second.wait_for(0s), std::future_status::timeout) << "a transfer whose flag is clear ended";
    }
  }
}

// What GetAsync callbacks leave behind; shared with the callbacks so that a
// late callback never touches a finished test.
struct Completions {
  std::mutex mutex;
  std::vector<Response> responses;
  // Filled under the same lock as the responses, so an index means the same callback in both
  // vectors.
  std::vector<std::thread::id> threads;

  // Takes the lock, so it must not be called while the caller holds the mutex, which is not
  // recursive; the tests lock it only after their wait is over.
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return responses.size();
  }
};

ResponseCallback Record(const std::shared_ptr<Completions>& completions) {
  return [completions](Response response) {
    std::lock_guard lock(completions->mutex);
    completions->responses.push_back(std::move(response));
    completions->threads.push_back(std::this_thread::get_id());
  };
}

TEST_F(HttpRequestsTest, GetAsyncHandsTheResponseToTheCallbackOnAWorker) {
  auto completions = std::make_shared<Completions>();

  ASSERT_TRUE(GetAsync(Url("/ok"), Record(completions), QuickLimits()));

  ASSERT_TRUE(WaitFor([&] { return completions->Count() == 1; }));
  std::lock_guard lock(completions->mutex);
  EXPECT_NE(completions->threads[0], std::this_thread::get_id());
  EXPECT_EQ(completions->responses[0].status_code, 200);
  EXPECT_EQ(completions->responses[0].text, "hello");
}

TEST_F(HttpRequestsTest, ConcurrentGetAsyncRequestsAllComplete) {
  constexpr std::size_t kRequests = 8;
  auto completions = std::make_shared<Completions>();

  // Each request asks for a different length, so the lengths tell the answers apart. Sorted, they
  // must read 1 to 8 whatever order the transfers finished in; a lost answer and a doubled one
  // would still count 8 but not match.
  for (std::size_t size = 1; size <= kRequests; ++size) {
    ASSERT_TRUE(GetAsync(Url("/bytes/" + std::to_string(size)), Record(completions), QuickLimits()));
  }

  ASSERT_TRUE(WaitFor([&] { return completions->Count() == kRequests; }));
  std::lock_guard lock(completions->mutex);
  std::vector<std::size_t> sizes;
  for (const Response& response : completions->responses) {
    EXPECT_EQ(response.status_code, 200);
    sizes.push_back(response.text.size());
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GetAsyncDeathTest, ExitingWithRequestsInFlightNeitherCrashesNorHangs) {
  // In this style GoogleTest starts the test program afresh for the child instead of going on in a
  // bare fork, which would copy only the calling thread and none of the workers earlier tests may
  // have started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A hang becomes a failure instead of a stuck test.
        alarm(20);
        SilentListener silent;
        for (int i = 0; i < 4; ++i) {
          // Exit code 3 marks a callback that ran, which must not happen here. _Exit leaves at
          // once, so the code cannot be lost in the shutdown under test.
          GetAsync(silent.Url(), [](Response) { std::_Exit(3); }, PatientLimits());
        }
        if (!WaitFor([&] { return silent.HasPendingConnection(); })) {
          // Code 4 means that no transfer got under way. Only the std::exit below runs the exit
          // handlers and static destructors; it does not destroy locals, so the listener still
          // holds its connections open meanwhile.
          std::_Exit(4);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(HttpRequestsTest, GetWithProgressReportsTheBytesReceived) {
  constexpr std::int64_t kSize = 256 * 1024;
  // Each report overwrites the last, so only the final one is compared. If no report came, the
  // zeros would remain and fail the checks below.
  std::int64_t lastTotal = 0;
  std::int64_t lastReceived = 0;
  bool onCallingThread = true;
  const auto caller = std::this_thread::get_id();

  const Response response = GetWithProgress(
      Url("/bytes/" + std::to_string(kSize)),
      [&](std::int64_t total, std::int64_t received) {
        lastTotal = total;
        lastReceived = received;
        // Once false it stays false, so a single call from another thread is enough to fail the
        // test.
        onCallingThread = onCallingThread && std::this_thread::get_id() == caller;
        return true;
      },
      QuickLimits());

  EXPECT_EQ(response.status_code, 200);
  EXPECT_EQ(static_cast<std::int64_t>(response.text.size()), kSize);
  EXPECT_EQ(lastTotal, kSize);
  EXPECT_EQ(lastReceived, kSize);
  EXPECT_TRUE(onCallingThread);
}

TEST_F(HttpRequestsTest, GetWithProgressAbortsWhenTheCallbackSaysSo) {
  // Refusing the first report ends the transfer with the same code as a set cancel flag, and the
  // part already received is dropped.
  const Response response = GetWithProgress(
      Url("/bytes/65536"), [](std::int64_t, std::int64_t) { return false; }, QuickLimits());

  EXPECT_EQ(response.status_code, 0);
  EXPECT_EQ(response.text, "");
  EXPECT_EQ(response.error.code, CURLE_ABORTED_BY_CALLBACK);
}

TEST_F(HttpRequestsTest, ResolveHostAddressGivesTheAddressConnectedTo) {
  EXPECT_EQ(ResolveHostAddress(server_.Host(), QuickLimits()), "127.0.0.1");
  // A name that cannot be resolved gives an empty string.
  EXPECT_EQ(ResolveHostAddress(testing_support::kUnresolvableHost, QuickLimits()), "");
}

}  // namespace
}  // namespace net
