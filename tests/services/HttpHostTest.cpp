#include "HttpHost.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SlowClients.h"
#include "TempDir.h"
#include "TestCertificate.h"
#include "WaitFor.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::WaitFor;

// Generous: tests share two cores; the benchmark holds the real goal.
constexpr auto kAnsweredWithin = 2s;
constexpr int kSlowClients = 64;
constexpr auto kPace = 100ms;

// A blocking TCP connection to 127.0.0.1:port.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    isConnected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    const timeval timeout{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool IsConnected() const { return isConnected_; }
  // False once the host has closed the connection.
  bool Send(const std::string& bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the host closes the connection (or 5 s pass).
  std::string ReadToEnd() const {
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::recv(fd_, chunk, sizeof(chunk), 0)) > 0) {
      text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int fd_;
  bool isConnected_ = false;
};

std::size_t ResidentBytes() {
  std::size_t pages = 0;
  std::size_t resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// How long each of `count` ordinary requests took, slowest last; a request
// that failed counts as taking forever.
std::vector<Clock::duration> TimeRequests(httplib::Client& client, int count) {
  std::vector<Clock::duration> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    const httplib::Result reply = client.Get("/hello");
    times.push_back(reply && reply->status == 200 ? Clock::now() - start : Clock::duration::max());
  }
  std::sort(times.begin(), times.end());
  return times;
}

class HttpHostTest : public testing::Test {
 protected:
  void Serve(HttpLimits limits = {}) {
    host_ = std::make_unique<HttpHost>(std::make_unique<httplib::Server>(), limits);
    host_->Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello", "text/plain");
    });
    ASSERT_TRUE(host_->Start("127.0.0.1", 0));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", host_->Port());
    client_->set_connection_timeout(5s);
    client_->set_read_timeout(5s);
  }

  std::unique_ptr<HttpHost> host_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(HttpHostTest, AnswersOrdinaryRequestsWhileSlowClientsHoldConnections) {
  Serve();
  for (const auto sources : {SlowClients::Sources::kOwnAddresses, SlowClients::Sources::kOneAddress}) {
    SlowClients slow(host_->Port(), kSlowClients, sources, kPace);

    for (const bool isKeptAlive : {true, false}) {
      client_->set_keep_alive(isKeptAlive);
      const std::vector<Clock::duration> times = TimeRequests(*client_, 20);
      EXPECT_LT(times.back(), kAnsweredWithin) << "kept alive: " << isKeptAlive;
    }
  }
}

TEST_F(HttpHostTest, TakesAtMostTheCapOfConnectionsFromOneAddress) {
  HttpLimits limits;
  limits.connectionsPerAddress = 8;
  Serve(limits);
  SlowClients slow(host_->Port(), 20, SlowClients::Sources::kOneAddress, kPace);

  EXPECT_TRUE(WaitFor([&] { return slow.Open() == limits.connectionsPerAddress; })) << slow.Open();
  EXPECT_EQ(client_->Get("/hello")->status, 200);  // another address
}

TEST_F(HttpHostTest, ClosesARequestThatIsNotWholeByTheDeadline) {
  HttpLimits limits;
  limits.requestDeadline = 300ms;
  Serve(limits);
  SlowClients slow(host_->Port(), 4, SlowClients::Sources::kOwnAddresses, 50ms);

  EXPECT_TRUE(WaitFor([&] { return slow.Open() == 0; })) << slow.Open();
}

TEST_F(HttpHostTest, StopsAtOnceWithSlowClientsConnected) {
  Serve();
  host_->Server().Post("/slow", [](const httplib::Request&, httplib::Response&) {});
  SlowClients slow(host_->Port(), kSlowClients, SlowClients::Sources::kOwnAddresses, kPace);
  // A body that never comes, on a worker.
  RawClient body(host_->Port());
  ASSERT_TRUE(body.Send("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nabc"));
  ASSERT_EQ(client_->Get("/hello")->status, 200);

  const auto start = Clock::now();
  host_.reset();
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(HttpHostTest, RefusesHeadsOverTheLimitsWith431) {
  Serve();
  const std::string line = "X-Filler: " + std::string(20, 'x') + "\r\n";
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  // With Host and Connection: one header line over the limit.
  std::string manyLines;
  for (std::size_t i = 0; i < HeadLimits{}.maxLines - 1; ++i) {
    manyLines += line;
  }
  const std::vector<Case> cases = {
      {"the most header lines", manyLines.substr(line.size()), 200},
      {"one header line too many", manyLines, 431},
      {"one header line longer than the head limit", "X-Long: " + std::string(HeadLimits{}.maxBytes, 'x') + "\r\n",
       431},
  };
  for (const Case& c : cases) {
    RawClient raw(host_->Port());
    ASSERT_TRUE(raw.Send("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + c.head + "\r\n")) << c.what;
    const std::string reply = raw.ReadToEnd();
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.what;
  }
}

TEST_F(HttpHostTest, StopsReadingAHeaderFloodAndKeepsItsMemory) {
  Serve();
  const std::size_t before = ResidentBytes();
  RawClient raw(host_->Port());
  std::string lines;
  for (int i = 0; i < 10000; ++i) {
    lines += "X-" + std::to_string(i) + ": y\r\n";
  }
  ASSERT_TRUE(raw.Send("GET /hello HTTP/1.1\r\nHost: x\r\n"));
  int sent = 0;
  while (sent < 300 && raw.Send(lines)) {  // three million lines unless the host closes
    ++sent;
  }

  EXPECT_LT(sent, 300);
  EXPECT_LT(ResidentBytes(), before + (32u << 20));
  EXPECT_EQ(client_->Get("/hello")->status, 200);
}

TEST_F(HttpHostTest, ServesTlsThroughTheSameLimits) {
  const auto authority = testing_support::TestCertificate::MakeAuthority("Host Test CA");
  const auto certificate = testing_support::TestCertificate::MakeServer({"127.0.0.1"}, authority);
  testing_support::TempDir dir;
  authority.WriteCertificatePem(dir / "ca.pem");
  HttpHost host(std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key()));
  host.Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("hello", "text/plain");
  });
  ASSERT_TRUE(host.Start("127.0.0.1", 0));
  SlowClients slow(host.Port(), kSlowClients, SlowClients::Sources::kOwnAddresses, kPace);
  httplib::SSLClient client("127.0.0.1", host.Port());
  client.set_ca_cert_path((dir / "ca.pem").c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(5s);

  for (int i = 0; i < 10; ++i) {
    const auto start = Clock::now();
    const httplib::Result reply = client.Get("/hello");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->body, "hello");
    EXPECT_LT(Clock::now() - start, kAnsweredWithin);
  }
}

}  // namespace
}  // namespace services
