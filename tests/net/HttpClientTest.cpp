#include "HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServerThread.h"
#include "SilentListener.h"
#include "TempDir.h"
#include "TestCertificate.h"
#include "TestHttpServer.h"
#include "WaitFor.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using testing_support::ServerThread;
using testing_support::SilentListener;
using testing_support::TestCertificate;

constexpr std::size_t kMaxResponseBytes = 8u << 20;

// The last request a server saw, written by its handler thread.
class SeenRequest {
 public:
  void Record(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    request_ = request;
  }
  httplib::Request Get() {
    std::lock_guard lock(mutex_);
    return request_;
  }

 private:
  std::mutex mutex_;
  httplib::Request request_;
};

// Echoes the body of a POST to /echo (and any path under /v1) with status 200;
// /status/<n> answers status n with a body; /bytes/<n> answers n bytes.
void AddRoutes(httplib::Server& server, SeenRequest& seen) {
  const auto echo = [&seen](const httplib::Request& req, httplib::Response& res) {
    seen.Record(req);
    res.set_content(req.body, "application/octet-stream");
  };
  server.Post("/echo", echo);
  server.Post("/v1/.*", echo);
  server.Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content("reply", "text/plain");
  });
  server.Post(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
  });
}

class HttpClientTest : public testing::Test {
 protected:
  HttpClientTest() {
    AddRoutes(server_.Server(), seen_);
    server_.Start();
  }
  std::string Url(const std::string& path) const { return "http://" + server_.Host() + path; }

  SeenRequest seen_;
  testing_support::TestHttpServer server_;
  // Declared after the server so that its kept-alive connection closes first.
  HttpClient client_;
};

TEST_F(HttpClientTest, PostSendsTheExactBodyAndHeaderLines) {
  const std::string body("{\"a\":\"\xc3\xa9\"}\0tail", 15);
  client_.SetHeaders({"Content-Type:application/json;charset=UTF-8", "X-Emberwatch-Test: first"});

  EXPECT_EQ(client_.Post(Url("/echo"), body), body);

  const httplib::Request request = seen_.Get();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.get_header_value("Content-Type"), "application/json;charset=UTF-8");
  EXPECT_EQ(request.get_header_value("X-Emberwatch-Test"), "first");
  EXPECT_EQ(client_.GetLastResult(), CURLE_OK);
}

TEST_F(HttpClientTest, LaterPostsUseOnlyTheNewHeaderLinesAndBody) {
  client_.SetHeaders({"X-Emberwatch-Test: first"});
  ASSERT_EQ(client_.Post(Url("/echo"), "one"), "one");

  client_.SetHeaders({"X-Other: second"});
  EXPECT_EQ(client_.Post(Url("/echo"), ""), "");

  const httplib::Request request = seen_.Get();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.get_header_value("Content-Length"), "0");
  EXPECT_EQ(request.get_header_value("X-Other"), "second");
  EXPECT_FALSE(request.has_header("X-Emberwatch-Test"));
  EXPECT_EQ(client_.GetLastResult(), CURLE_OK);
}

TEST_F(HttpClientTest, OnlyStatus200ReturnsTheBody) {
  for (const auto& [status, expected] : std::vector<std::pair<int, std::string>>{
           {200, "reply"}, {201, ""}, {404, ""}, {500, ""}}) {
    SCOPED_TRACE(status);
    EXPECT_EQ(client_.Post(Url("/status/" + std::to_string(status)), "x"), expected);
    EXPECT_EQ(client_.GetLastResult(), CURLE_OK);
  }
}

TEST_F(HttpClientTest, BackslashesInTheUrlBecomeForwardSlashes) {
  const std::string url = "http:\\\\" + server_.Host() + "\\v1\\stream";

  EXPECT_EQ(client_.Post(url, "x"), "x");

  EXPECT_EQ(seen_.Get().path, "/v1/stream");
}

TEST_F(HttpClientTest, ResponseBodyIsCapped) {
  EXPECT_EQ(client_.Post(Url("/bytes/" + std::to_string(kMaxResponseBytes)), "x").size(),
            kMaxResponseBytes);

  EXPECT_EQ(client_.Post(Url("/bytes/" + std::to_string(kMaxResponseBytes + 1)), "x"), "");
  EXPECT_EQ(client_.GetLastResult(), CURLE_WRITE_ERROR);
}

TEST_F(HttpClientTest, PrimaryIpIsTheServerOfTheLastTransfer) {
  EXPECT_EQ(client_.GetPrimaryIp(), "");

  client_.Post(Url("/echo"), "x");

  EXPECT_EQ(client_.GetPrimaryIp(), "127.0.0.1");
}

TEST(HttpClientTimeoutTest, TotalTimeoutEndsAPostThatIsNeverAnswered) {
  SilentListener silent;
  HttpClient client;
  client.SetTimeouts(1000, 300);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Post(silent.Url(), "x"), "");

  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(client.GetLastResult(), CURLE_OPERATION_TIMEDOUT);
  EXPECT_NE(client.GetLastError(), "");
}

TEST_F(HttpClientTest, ACancelFlagFailsThePostOnlyWhileSet) {
  std::atomic<bool> cancel{true};
  client_.SetCancelFlag(&cancel);

  EXPECT_EQ(client_.Post(Url("/echo"), "x"), "");
  EXPECT_EQ(client_.GetLastResult(), CURLE_ABORTED_BY_CALLBACK);

  cancel = false;
  EXPECT_EQ(client_.Post(Url("/echo"), "x"), "x");
  EXPECT_EQ(client_.GetLastResult(), CURLE_OK);
}

TEST(HttpClientCancelTest, SettingTheCancelFlagEndsAPostInProgress) {
  SilentListener silent;
  std::atomic<bool> cancel{false};
  HttpClient client;
  client.SetTimeouts(1000, 0);  // no total limit: only the flag can end the wait
  client.SetCancelFlag(&cancel);
  std::thread canceller([&] {
    testing_support::WaitFor([&] { return silent.HasPendingConnection(); });
    cancel = true;
  });

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Post(silent.Url(), "x"), "");
  canceller.join();

  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(client.GetLastResult(), CURLE_ABORTED_BY_CALLBACK);
}

// HTTPS servers with certificates from a test authority.
class HttpClientTlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    authority_ = std::make_unique<TestCertificate>(TestCertificate::MakeAuthority("Emberwatch Test CA"));
    caDir_ = std::make_unique<testing_support::TempDir>();
    authority_->WriteCertificatePem(CaFile());
  }
  static void TearDownTestSuite() {
    caDir_.reset();
    authority_.reset();
  }
  static std::string CaFile() { return (*caDir_ / "ca.pem").string(); }

  static inline std::unique_ptr<TestCertificate> authority_;
  static inline std::unique_ptr<testing_support::TempDir> caDir_;
};

TEST_F(HttpClientTlsTest, PostSucceedsOnlyForATrustedCertificateOfTheRightName) {
  struct Case {
    const char* name;
    std::vector<std::string> serverNames;
    bool trustsTheAuthority;
    bool succeeds;
  };
  const std::vector<Case> cases = {
      {"trusted", {"localhost", "127.0.0.1"}, true, true},
      {"name mismatch", {"wrong.example"}, true, false},
      {"default trust store", {"localhost", "127.0.0.1"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestCertificate certificate = TestCertificate::MakeServer(c.serverNames, *authority_);
    httplib::SSLServer server(certificate.Certificate(), certificate.Key());
    ASSERT_TRUE(server.is_valid());
    server.Post("/v1/stream", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "text/plain");
    });
    ServerThread running(server);
    HttpClient client;
    if (c.trustsTheAuthority) {
      client.SetCaFile(CaFile());
    }

    const std::string reply = client.Post(running.Url("https", "/v1/stream"), "secret");

    EXPECT_EQ(reply, c.succeeds ? "secret" : "");
    EXPECT_EQ(client.GetLastResult(), c.succeeds ? CURLE_OK : CURLE_PEER_FAILED_VERIFICATION)
        << client.GetLastError();
  }
}

TEST_F(HttpClientTlsTest, APinnedAddressKeepsTheHostNameForTheCertificate) {
  // A name no resolver knows: only the pinned address can reach it.
  const TestCertificate certificate = TestCertificate::MakeServer({"tracking.test"}, *authority_);
  httplib::SSLServer server(certificate.Certificate(), certificate.Key());
  ASSERT_TRUE(server.is_valid());
  server.Post("/v1/stream", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Host") + " " + req.body, "text/plain");
  });
  ServerThread running(server);
  const std::string port = running.Host().substr(running.Host().rfind(':') + 1);
  HttpClient client;
  client.SetCaFile(CaFile());
  client.PinAddress("tracking.test", std::stoi(port), "127.0.0.1");

  for (const char* body : {"first", "second"}) {
    EXPECT_EQ(client.Post("https://tracking.test:" + port + "/v1/stream", body), "tracking.test:" + port + " " + body)
        << client.GetLastError();
    EXPECT_EQ(client.GetPrimaryIp(), "127.0.0.1");
  }
  // The numeric address itself is not a name the certificate carries.
  EXPECT_EQ(client.Post(running.Url("https", "/v1/stream"), "third"), "");
  EXPECT_EQ(client.GetLastResult(), CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
}  // namespace net
