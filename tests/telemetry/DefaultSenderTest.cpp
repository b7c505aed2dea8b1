#include "DefaultSender.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Channels.h"
#include "DefaultProperties.h"
#include "JsonText.h"
#include "ServerThread.h"
#include "SilentListener.h"
#include "TempDir.h"
#include "TestCertificate.h"
#include "UdpReceiver.h"
#include "WaitFor.h"
#include "RecordingSink.h"

namespace telemetry {
namespace {

using namespace std::chrono_literals;
using testing_support::TestCertificate;
using testing_support::WaitFor;

constexpr std::int32_t kTrackId = 123456789;

DefaultProperties Bag(const std::string& jsonText) {
  const std::optional<Json::Value> value = json::ParseJsonText(jsonText);
  EXPECT_TRUE(value) << jsonText;
  return DefaultProperties(value.value_or(Json::Value()));
}

int PortOf(const std::string& host) { return std::stoi(host.substr(host.rfind(':') + 1)); }

// `length` characters from a 64-letter alphabet: about six bits each after
// compression.
std::string Incompressible(std::size_t length) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::mt19937 random(7);
  std::string text(length, ' ');
  for (char& c : text) {
    c = kLetters[random() % 64];
  }
  return text;
}

class DefaultSenderTest : public testing::Test {
 protected:
  TrackingEndpoint Endpoint() const { return {"127.0.0.1", 0, receiver_.Port(), ""}; }

  // Queues an event that is sure to arrive and waits for it; what the sender
  // was given before has then been dealt with.
  void SendMarkerAndWait(DefaultSender& sender) {
    DefaultProperties bag;
    ASSERT_TRUE(sender.Send(kEventChannel, kDatagramTransport, "marker", &bag, kTrackId));
    const std::optional<std::string> text = receiver_.ReceiveInflated();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"x_event_id\":\"marker\""), std::string::npos) << *text;
  }

  testing_support::UdpReceiver receiver_;
};

TEST_F(DefaultSenderTest, DatagramIsTheCompactBodyWithItsStreamNameAndALineFeed) {
  DefaultSender sender(nullptr, Endpoint());
  DefaultProperties bag = Bag(
      R"({"type":"other","_x":"bag","x_event_id":"bag","b":[1,2],"a":"caf\u00e9","z":2.5})");

  ASSERT_TRUE(sender.Send(kEventChannel, kDatagramTransport, "opened", &bag, kTrackId));

  EXPECT_EQ(receiver_.ReceiveInflated(),
            "{\"_x\":\"gearloft_event_track\",\"a\":\"caf\xc3\xa9\",\"b\":[1,2],"
            "\"track_id\":123456789,\"type\":\"track\",\"x_event_id\":\"opened\",\"z\":2.5}\n");
}

TEST_F(DefaultSenderTest, ASmallBodyArrivesComplete) {
  DefaultSender sender(nullptr, Endpoint());
  DefaultProperties bag;

  ASSERT_TRUE(sender.Send(kRequestChannel, kDatagramTransport, "", &bag, 100100100));

  EXPECT_EQ(receiver_.ReceiveInflated(),
            "{\"_x\":\"gearloft_track\",\"track_id\":100100100,\"type\":\"track\",\"x_event_id\":\"\"}\n");
}

TEST_F(DefaultSenderTest, EventsArriveInQueueOrderWithTheirOwnTrackIds) {
  DefaultSender sender(nullptr, Endpoint());
  DefaultProperties bag;
  ASSERT_TRUE(sender.Send(kEventChannel, kDatagramTransport, "first", &bag, 111222333));
  ASSERT_TRUE(sender.Send(kRequestChannel, kDatagramTransport, "second", &bag, 444555666));

  const std::optional<Json::Value> first = json::ParseJsonText(receiver_.ReceiveInflated().value_or(""));
  const std::optional<Json::Value> second = json::ParseJsonText(receiver_.ReceiveInflated().value_or(""));

  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["x_event_id"], "first");
  EXPECT_EQ((*first)["track_id"], 111222333);
  EXPECT_EQ((*second)["x_event_id"], "second");
  EXPECT_EQ((*second)["track_id"], 444555666);
  EXPECT_EQ((*second)["_x"], "gearloft_track");
}

TEST_F(DefaultSenderTest, EventsWithoutAStreamOrARouteSendNothing) {
  struct Case {
    std::int32_t channel;
    std::int32_t transport;
  };
  const Case cases[] = {{3, kDatagramTransport}, {4, kDatagramTransport}, {0, kDatagramTransport},
                        {99, kDatagramTransport}, {3, kHttpsTransport}, {kEventChannel, 0},
                        {kEventChannel, 3}};
  DefaultSender sender(nullptr, Endpoint());
  DefaultProperties bag;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " transport " << c.transport);
    EXPECT_FALSE(sender.Send(c.channel, c.transport, "dropped", &bag, kTrackId));
  }

  // Sent in order: a dropped event would have arrived before the marker.
  SendMarkerAndWait(sender);
}

TEST_F(DefaultSenderTest, OnlyDatagramsThatFitAreSent) {
  DefaultSender sender(nullptr, Endpoint());
  DefaultProperties fits;
  fits.SetString("blob", Incompressible(60000));
  DefaultProperties tooLarge;
  tooLarge.SetString("blob", Incompressible(100000));

  ASSERT_TRUE(sender.Send(kEventChannel, kDatagramTransport, "too large", &tooLarge, kTrackId));
  ASSERT_TRUE(sender.Send(kEventChannel, kDatagramTransport, "fits", &fits, kTrackId));

  const std::optional<Json::Value> body = json::ParseJsonText(receiver_.ReceiveInflated().value_or(""));
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["x_event_id"], "fits");
  EXPECT_EQ((*body)["blob"].asString().size(), 60000u);
}

TEST_F(DefaultSenderTest, WithoutAnAddressNothingIsSent) {
  {
    DefaultSender sender(nullptr, TrackingEndpoint{"", 0, receiver_.Port(), ""});
    DefaultProperties bag;
    EXPECT_FALSE(sender.Send(kEventChannel, kDatagramTransport, "nowhere", &bag, kTrackId));
  }

  EXPECT_FALSE(receiver_.HasPending());
}

TEST_F(DefaultSenderTest, AnUnreadableBagIsDropped) {
  // A bag of some other kind whose text is not a JSON object.
  class ArrayBag final : public PropertiesBase {
   public:
    void SetDouble(const std::string&, double) override {}
    void SetInt64(const std::string&, std::int64_t) override {}
    void SetInt(const std::string&, std::int32_t) override {}
    void SetText(const std::string&, const char*) override {}
    void SetString(const std::string&, const std::string&) override {}
    void SetBool(const std::string&, bool) override {}
    void SetIntArray(const std::string&, const std::vector<std::int32_t>&) override {}
    std::string ToJsonText() const override { return "[1]"; }
  };
  DefaultSender sender(nullptr, Endpoint());
  ArrayBag bag;

  EXPECT_FALSE(sender.Send(kEventChannel, kDatagramTransport, "array", &bag, kTrackId));
  EXPECT_FALSE(sender.Send(kEventChannel, kDatagramTransport, "null", nullptr, kTrackId));
  SendMarkerAndWait(sender);
}

// The HTTPS route against a TLS server on loopback whose certificate comes
// from a test authority the sender trusts.
class DefaultSenderHttpsTest : public DefaultSenderTest {
 protected:
  static void SetUpTestSuite() {
    authority_ = std::make_unique<TestCertificate>(TestCertificate::MakeAuthority("Telemetry Test CA"));
    caDir_ = std::make_unique<testing_support::TempDir>();
    authority_->WriteCertificatePem(*caDir_ / "ca.pem");
  }
  static void TearDownTestSuite() {
    caDir_.reset();
    authority_.reset();
  }

  // Serves POST /v1/<stream> with a certificate for `names`.
  void StartServer(const std::vector<std::string>& names = {"localhost", "127.0.0.1"}) {
    certificate_ = std::make_unique<TestCertificate>(TestCertificate::MakeServer(names, *authority_));
    server_ = std::make_unique<httplib::SSLServer>(certificate_->Certificate(), certificate_->Key());
    server_->Post("/v1/.*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      response.status = replyStatus_;
      response.set_content(replyBody_, "application/json");
    });
    running_ = std::make_unique<testing_support::ServerThread>(*server_);
  }
  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    replyStatus_ = status;
    replyBody_ = std::move(body);
  }
  std::vector<httplib::Request> TakeRequests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
  }
  TrackingEndpoint HttpsEndpoint(const std::string& address = "127.0.0.1") const {
    return {address, PortOf(running_->Host()), receiver_.Port(), (*caDir_ / "ca.pem").string()};
  }

  static inline std::unique_ptr<TestCertificate> authority_;
  static inline std::unique_ptr<testing_support::TempDir> caDir_;
  std::mutex mutex_;
  std::vector<httplib::Request> requests_;
  int replyStatus_ = 200;
  std::string replyBody_ = R"({"code":0})";
  std::unique_ptr<TestCertificate> certificate_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::unique_ptr<testing_support::ServerThread> running_;  // last: stops first
};

TEST_F(DefaultSenderHttpsTest, PostsTheCompactBodyWithoutStreamNameAndLogsReplyThenBody) {
  StartServer();
  RecordingSink sink;
  DefaultSender sender(&sink, HttpsEndpoint());
  DefaultProperties bag = Bag(R"({"type":"other","a":1})");

  ASSERT_TRUE(sender.Send(kRequestChannel, kHttpsTransport, "polled", &bag, kTrackId));
  SendMarkerAndWait(sender);

  const std::string body =
      "{\"a\":1,\"track_id\":123456789,\"type\":\"track\",\"x_event_id\":\"polled\"}\n";
  const std::vector<httplib::Request> requests = TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/v1/gearloft_track");
  EXPECT_EQ(requests[0].get_header_value("Content-Type"), "application/json;charset=UTF-8");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{R"({"code":0})", body}));
}

TEST_F(DefaultSenderHttpsTest, AttemptsUpToThreeTimesUntilTheReplyIsCodeZero) {
  struct Case {
    int status;
    const char* reply;
    std::size_t attempts;
  };
  const Case cases[] = {
      {200, R"({"code":0})", 1},   {200, R"({"code":0.0})", 1}, {200, R"({"code":1})", 3},
      {200, "not json", 3},        {200, R"({"code":"0"})", 3}, {200, R"({"other":0})", 3},
      {200, "[0]", 3},             {200, "", 3},                {500, R"({"code":0})", 3},
      {201, R"({"code":0})", 3},
  };
  StartServer();
  RecordingSink sink;
  DefaultSender sender(&sink, HttpsEndpoint());
  DefaultProperties bag;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.reply);
    Reply(c.status, c.reply);
    const std::size_t logged = sink.Texts().size();

    ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "event", &bag, kTrackId));
    SendMarkerAndWait(sender);

    EXPECT_EQ(TakeRequests().size(), c.attempts);
    const std::vector<std::string> texts = sink.Texts();
    ASSERT_GE(texts.size(), logged + c.attempts);
    EXPECT_EQ(texts[logged], c.status == 200 ? c.reply : "");
  }
}

TEST_F(DefaultSenderHttpsTest, ACertificateForAnotherNameFailsThreeTimes) {
  StartServer({"wrong.example"});
  RecordingSink sink;
  DefaultSender sender(&sink, HttpsEndpoint());
  DefaultProperties bag;

  ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "event", &bag, kTrackId));
  SendMarkerAndWait(sender);

  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(DefaultSenderHttpsTest, TheFirstAddressReachedIsKeptForTheRun) {
  StartServer();
  DefaultSender sender(nullptr, HttpsEndpoint("localhost"));
  DefaultProperties bag;

  ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "first", &bag, kTrackId));
  ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "second", &bag, kTrackId));
  SendMarkerAndWait(sender);

  const std::string port = std::to_string(PortOf(running_->Host()));
  const std::vector<httplib::Request> requests = TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].get_header_value("Host"), "localhost:" + port);
  EXPECT_EQ(requests[1].get_header_value("Host"), "localhost:" + port);
}

TEST_F(DefaultSenderHttpsTest, EveryEventReachesAServerWhoseCertificateNamesOnlyItsHost) {
  // "localhost" is resolved without asking DNS.
  StartServer({"localhost"});
  RecordingSink sink;
  DefaultSender sender(&sink, HttpsEndpoint("localhost"));
  DefaultProperties bag;

  for (const char* event : {"first", "second", "third"}) {
    ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, event, &bag, kTrackId));
  }
  SendMarkerAndWait(sender);

  std::vector<std::string> arrived;
  for (const httplib::Request& request : TakeRequests()) {
    const std::optional<Json::Value> body = json::ParseJsonText(request.body);
    arrived.push_back(body ? (*body)["x_event_id"].asString() : "unreadable: " + request.body);
  }
  EXPECT_EQ(arrived, (std::vector<std::string>{"first", "second", "third"}));
}

// A server that accepts connections and never answers keeps the sending
// thread inside an HTTPS attempt.
class DefaultSenderStuckTest : public testing::Test {
 protected:
  TrackingEndpoint SilentEndpoint() const { return {"127.0.0.1", PortOf(silent_.Host()), 9, ""}; }

  testing_support::SilentListener silent_;
};

TEST_F(DefaultSenderStuckTest, DestroyingTheSenderCutsAnAttemptShort) {
  auto sender = std::make_unique<DefaultSender>(nullptr, SilentEndpoint());
  DefaultProperties bag;
  ASSERT_TRUE(sender->Send(kEventChannel, kHttpsTransport, "stuck", &bag, kTrackId));
  ASSERT_TRUE(WaitFor([&] { return silent_.HasPendingConnection(); }));

  const auto start = std::chrono::steady_clock::now();
  sender.reset();

  // The attempt is woken at once; left to run, it would last its whole 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);
}

TEST_F(DefaultSenderStuckTest, TheQueueHoldsABoundedNumberOfEvents) {
  DefaultSender sender(nullptr, SilentEndpoint());
  DefaultProperties bag;
  ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "stuck", &bag, kTrackId));
  ASSERT_TRUE(WaitFor([&] { return silent_.HasPendingConnection(); }));

  for (std::size_t i = 0; i < DefaultSender::kMaxQueuedEvents; ++i) {
    ASSERT_TRUE(sender.Send(kEventChannel, kHttpsTransport, "queued", &bag, kTrackId)) << i;
  }
  EXPECT_FALSE(sender.Send(kEventChannel, kHttpsTransport, "one too many", &bag, kTrackId));
}

}  // namespace
}  // namespace telemetry
