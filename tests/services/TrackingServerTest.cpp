/*
 * Drives a TrackingServer over real loopback sockets and checks what reaches its EventStore:
 * zlib-compressed JSON in UDP datagrams and JSON posts over HTTPS, either stored or counted under
 * a DropReason. Certificates are made once for the suite, while the store, server, HTTPS host and
 * datagram socket are new for each test. Datagrams get no reply, so the tests poll the store with
 * WaitFor and compare drop counts, while posts are also judged by status and body. For overload,
 * HeldDatabase blocks the writer and the tests check that stored and lost events add up to what
 * was sent.
 */
#include "TrackingServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Channels.h"
#include "DatagramSocket.h"
#include "DefaultProperties.h"
#include "DefaultSender.h"
#include "Deflated.h"
#include "EventStore.h"
#include "HttpClient.h"
#include "HeldDatabase.h"
#include "HttpHost.h"
#include "TempDir.h"
#include "TestCertificate.h"
#include "UnresolvableHost.h"
#include "WaitFor.h"

namespace services {
namespace {

using testing_support::Deflated;
using testing_support::TestCertificate;
using testing_support::WaitFor;

// The largest UDP payload over IPv4.
constexpr std::size_t kMaxDatagramBytes = 65507;
// The most zeros whose zlib stream (level 9) still fits in one datagram.
constexpr std::size_t kDatagramBombMebibytes = 64;
// Past the cap once decoded but below it as sent, so only a check on the decoded size can refuse
// it.
constexpr std::size_t kPostBombMebibytes = 10;
constexpr std::size_t kCap = TrackingServer::kMaxBodyBytes;

// Wall-clock time, because it is compared with the receivedMs of stored events; the waits and
// deadlines below use steady_clock, which does not jump.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The zlib stream of `mebibytes` MiB of zeros, deflated a MiB at a time so
// the zeros never sit in memory whole.
std::string ZerosStream(std::size_t mebibytes) {
  const std::string zeros(std::size_t{1} << 20, '\0');
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::string compressed;
  char chunk[65536];
  for (std::size_t i = 0; i < mebibytes; ++i) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    // deflate may have more output than the chunk holds; a chunk left partly empty shows that
    // nothing is pending, and stopping sooner would lose bytes. The same MiB is fed in each round,
    // and only the last round passes Z_FINISH, which writes the end of the stream.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk);
      stream.avail_out = sizeof(chunk);
      deflate(&stream, i + 1 == mebibytes ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(chunk, sizeof(chunk) - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return compressed;
}

// A JSON object of exactly `size` bytes (at least 20) with "_x":"s".
std::string ObjectOfSize(std::size_t size) {
  // The head takes 15 bytes and the closing quote and brace 2, so a size of 20 gets three x's. A
  // size below 17 would wrap around in the unsigned subtraction.
  const std::string head = R"({"_x":"s","p":")";
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

using DropCountMap = std::map<DropReason, std::int64_t>;

// Every reason's count, for comparing before and after.
DropCountMap DropCounts(const EventStore& store) {
  DropCountMap counts;
  // The reasons are listed by hand: one added to DropReason has to be added here too, or the
  // comparisons will not notice its drops.
  for (const DropReason reason : {DropReason::kBadZlib, DropReason::kTooLarge, DropReason::kNotJson,
                                  DropReason::kNoStream, DropReason::kUnreadable, DropReason::kQueueFull,
                                  DropReason::kStoreFailed, DropReason::kOverflow}) {
    counts[reason] = store.DroppedCount(reason);
  }
  return counts;
}

// Stored events and datagrams counted as lost on the way; every datagram sent is one or the other.
std::int64_t Accounted(const EventStore& store) {
  // The limit of a million lies far above what a test sends, so it does not cut the count. Reasons
  // such as kNotJson are left out because the tests that use this sum send only valid events.
  return static_cast<std::int64_t>(store.Latest(1'000'000).size()) + store.DroppedCount(DropReason::kQueueFull) +
         store.DroppedCount(DropReason::kStoreFailed) + store.DroppedCount(DropReason::kOverflow);
}

// Takes the map by value, so the caller's counts stay as they were and the result can serve as the
// expected state.
DropCountMap PlusOne(DropCountMap counts, DropReason reason) {
  ++counts[reason];
  return counts;
}

// A tracking server on loopback: datagrams at a free port, its HTTPS route
// on an SSLServer at another with a certificate from a test authority.
class TrackingServerTest : public ::testing::Test {
 protected:
  // Keys and certificates are made once and shared by the tests of the suite. The authority comes
  // first because it signs the server certificate, and caDir_ has to exist before CaFile() is
  // called.
  static void SetUpTestSuite() {
    authority_ = std::make_unique<TestCertificate>(TestCertificate::MakeAuthority("Tracking Test CA"));
    certificate_ = std::make_unique<TestCertificate>(TestCertificate::MakeServer({"127.0.0.1"}, *authority_));
    caDir_ = std::make_unique<testing_support::TempDir>();
    authority_->WriteCertificatePem(CaFile());
  }
  static void TearDownTestSuite() {
    caDir_.reset();
    certificate_.reset();
    authority_.reset();
  }
  static std::string CaFile() { return (*caDir_ / "ca.pem").string(); }

  // The order follows what each part needs: the server is built on the store, its route is
  // registered before the HTTPS host starts, and the socket needs the port that StartDatagrams
  // picked. A failed ASSERT here makes gtest skip the test body, so the tests can use these
  // members unchecked.
  void SetUp() override {
    std::string error;
    store_ = EventStore::Open(dir_ / EventStore::kFileName, error);
    ASSERT_TRUE(store_) << error;
    tracking_ = std::make_unique<TrackingServer>(*store_);
    ASSERT_TRUE(tracking_->StartDatagrams("127.0.0.1", 0, error)) << error;
    https_ = std::make_unique<HttpHost>(
        std::make_unique<httplib::SSLServer>(certificate_->Certificate(), certificate_->Key()));
    tracking_->Register(https_->Server());
    ASSERT_TRUE(https_->Start("127.0.0.1", 0));
    socket_ = std::make_unique<telemetry::DatagramSocket>("127.0.0.1", tracking_->DatagramPort());
    ASSERT_TRUE(socket_->IsOpen());
  }

  std::string Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_->Port()) + path;
  }
  // Posts with httplib, which shows every reply's status and body.
  httplib::Result PostRaw(const std::string& path, const httplib::Headers& headers, const std::string& body,
                          const char* contentType) const {
    httplib::SSLClient client("127.0.0.1", https_->Port());
    client.set_ca_cert_path(CaFile().c_str());
    // With verification on, a reply also shows that the server's certificate leads back to the
    // test authority.
    client.enable_server_certificate_verification(true);
    return client.Post(path.c_str(), headers, body, contentType);
  }
  // A client of the HTTPS route at `port` that keeps its connection and
  // waits long for replies, so only a stalled server fails it.
  static std::unique_ptr<httplib::SSLClient> KeptAliveClient(int port) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(CaFile().c_str());
    client->enable_server_certificate_verification(true);
    // Without this each post would need a new TLS handshake, and far fewer posts would fit into
    // the time given.
    client->set_keep_alive(true);
    client->set_read_timeout(kGenerousReply);
    return client;
  }
  // Posts one event after another for `duration`; every one must be
  // accepted. How many were posted.
  std::int64_t PostFor(std::chrono::milliseconds duration) const {
    const auto client = KeptAliveClient(https_->Port());
    const auto end = std::chrono::steady_clock::now() + duration;
    std::int64_t posted = 0;
    while (std::chrono::steady_clock::now() < end) {
      const httplib::Result reply = client->Post("/v1/s", "{}", "application/json");
      // Counted before the check, so the failure message numbers the post that failed and the
      // returned count includes it.
      ++posted;
      if (!reply || reply->status != 200 || reply->body != R"({"code":0})") {
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded and the loop left by hand.
        ADD_FAILURE() << "post " << posted << ": " << (reply ? reply->status : -1);
        break;
      }
    }
    return posted;
  }
  // Posts as the program does; the reply body of a 200, else "".
  std::string Post(const std::string& path, const std::string& body) const {
    net::HttpClient client;
    client.SetCaFile(CaFile());
    client.SetHeaders({"Content-Type:application/json;charset=UTF-8"});
    return client.Post(Url(path), body);
  }
  // Waits until `count` events are stored; the newest first.
  std::vector<StoredEvent> WaitForEvents(std::size_t count) const {
    // The wait ends once at least `count` events are there, so callers check the size again to
    // catch extra ones. Latest returns no more than 100 here, so a larger `count` would time out;
    // after a timeout the list may be shorter than asked for.
    EXPECT_TRUE(WaitFor([&] { return store_->Latest(100).size() >= count; })) << "waiting for " << count;
    return store_->Latest(100);
  }

  static constexpr std::chrono::seconds kGenerousReply{10};
  static inline std::unique_ptr<TestCertificate> authority_;
  static inline std::unique_ptr<TestCertificate> certificate_;
  static inline std::unique_ptr<testing_support::TempDir> caDir_;
  // Members are destroyed from the last to the first, so the folder outlives the database in it
  // and the store outlives the server that writes to it.
  testing_support::TempDir dir_;
  std::unique_ptr<EventStore> store_;
  std::unique_ptr<TrackingServer> tracking_;
  std::unique_ptr<HttpHost> https_;  // after tracking_: stops serving before it goes
  std::unique_ptr<telemetry::DatagramSocket> socket_;
};

TEST_F(TrackingServerTest, StoresADatagramUnderItsStreamAsCompactJsonWithTheStreamName) {
  const std::int64_t before = NowMs();
  ASSERT_TRUE(socket_->Send(Deflated("{\"_x\": \"gearloft_track\", \"b\": [1, 2], \"a\": \"\xC3\xA9\"}\n")));

  const std::vector<StoredEvent> events = WaitForEvents(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].route, "udp");
  EXPECT_EQ(events[0].stream, "gearloft_track");
  // The datagram had spaces, "b" before "a" and a newline at the end. The stored form has no
  // spaces, its keys are sorted ("_" comes before "a" in ASCII), and the two UTF-8 bytes of the
  // accented letter are kept rather than escaped.
  EXPECT_EQ(events[0].body, "{\"_x\":\"gearloft_track\",\"a\":\"\xC3\xA9\",\"b\":[1,2]}");
  EXPECT_GE(events[0].receivedMs, before);
  EXPECT_LE(events[0].receivedMs, NowMs());
}

TEST_F(TrackingServerTest, StoresAPostUnderThePathsStreamAndRepliesCodeZero) {
  EXPECT_EQ(Post("/v1/gearloft_event_track", "{\"b\":1,\"a\":\"x\"}\n"), R"({"code":0})");

  // The reply comes once the event is queued, not once it is stored, so the test still has to wait
  // for it.
  const std::vector<StoredEvent> events = WaitForEvents(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].route, "https");
  // Taken from the path: the posted object has no "_x", and none is added to the stored body.
  EXPECT_EQ(events[0].stream, "gearloft_event_track");
  EXPECT_EQ(events[0].body, R"({"a":"x","b":1})");

  const httplib::Result reply = PostRaw("/v1/s", {}, "{}", "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
}

TEST_F(TrackingServerTest, TakesWhatTheProgramsSenderSendsOnBothRoutes) {
  telemetry::DefaultSender sender(nullptr, {"127.0.0.1", https_->Port(), tracking_->DatagramPort(), CaFile()});
  telemetry::DefaultProperties bag;
  bag.SetInt("level", 3);

  ASSERT_TRUE(sender.Send(telemetry::kEventChannel, telemetry::kDatagramTransport, "by_udp", &bag, 7));
  WaitForEvents(1);  // stored in the order sent
  ASSERT_TRUE(sender.Send(telemetry::kRequestChannel, telemetry::kHttpsTransport, "by_https", &bag, 7));

  const std::vector<StoredEvent> events = WaitForEvents(2);
  ASSERT_EQ(events.size(), 2u);
  // The newest event comes first, so the datagram, sent first, is at index 1. Its body names the
  // stream in "_x", while the posted one carries the name in its path alone.
  EXPECT_EQ(events[1].route, "udp");
  EXPECT_EQ(events[1].stream, "gearloft_event_track");
  EXPECT_EQ(events[1].body,
            R"({"_x":"gearloft_event_track","level":3,"track_id":7,"type":"track","x_event_id":"by_udp"})");
  EXPECT_EQ(events[0].route, "https");
  EXPECT_EQ(events[0].stream, "gearloft_track");
  EXPECT_EQ(events[0].body, R"({"level":3,"track_id":7,"type":"track","x_event_id":"by_https"})");
  // Both events were stored, so a count above zero would mean the sender also sent something the
  // server refused.
  for (const auto& [reason, count] : DropCounts(*store_)) {
    EXPECT_EQ(count, 0) << EventStore::ReasonName(reason);
  }
}

TEST_F(TrackingServerTest, TakesBodiesUpToTheCapOnBothRoutes) {
  // The cap applies to the inflated body; the datagram itself is much smaller, being mostly one
  // repeated letter. ObjectOfSize writes compact JSON with its keys already sorted, so storing it
  // changes no byte and the stored size equals the cap.
  ASSERT_TRUE(socket_->Send(Deflated(ObjectOfSize(kCap))));
  EXPECT_EQ(Post("/v1/s", ObjectOfSize(kCap)), R"({"code":0})");

  const std::vector<StoredEvent> events = WaitForEvents(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].body.size(), kCap);
  EXPECT_EQ(events[1].body.size(), kCap);
}

TEST_F(TrackingServerTest, DropsAndCountsBadDatagramsAndKeepsServing) {
  struct Case {
    const char* what;
    std::string bytes;
    DropReason reason;
  };
  const std::string good = Deflated(R"({"_x":"s"})");
  const std::string bomb = ZerosStream(kDatagramBombMebibytes);
  // A larger payload could not be sent at all, and the case would then test the socket instead of
  // the server.
  ASSERT_LE(bomb.size(), kMaxDatagramBytes);
  // A row gets past the checks that come before the one it names: the array, for example, inflates
  // and parses well but is not an object. Cutting two bytes reaches into the four-byte checksum
  // that ends a zlib stream, so the text is all there while the stream is incomplete.
  const std::vector<Case> cases = {
      {"truncated zlib", good.substr(0, good.size() - 2), DropReason::kBadZlib},
      {"plain text", R"({"_x":"s"})", DropReason::kBadZlib},
      {"empty", "", DropReason::kBadZlib},
      {"bytes after the stream", good + "x", DropReason::kBadZlib},
      {"zeros inflating to 64 MiB", bomb, DropReason::kTooLarge},
      {"one byte over the cap", Deflated(ObjectOfSize(kCap + 1)), DropReason::kTooLarge},
      {"not JSON", Deflated("hello"), DropReason::kNotJson},
      {"a JSON array", Deflated(R"([{"_x":"s"}])"), DropReason::kNotJson},
      {"two objects", Deflated(R"({"_x":"s"} {})"), DropReason::kNotJson},
      {"no _x", Deflated(R"({"a":1})"), DropReason::kNoStream},
      {"_x a number", Deflated(R"({"_x":1})"), DropReason::kNoStream},
      {"_x empty", Deflated(R"({"_x":""})"), DropReason::kNoStream},
      {"_x not a stream name", Deflated(R"({"_x":"a/../b"})"), DropReason::kNoStream},
  };
  for (const Case& c : cases) {
    // Comparing the whole map shows that this reason rose by one and that the others stayed put.
    // The counts are read again for each row, so a row must be settled before the next is sent.
    const DropCountMap expected = PlusOne(DropCounts(*store_), c.reason);
    ASSERT_TRUE(socket_->Send(c.bytes)) << c.what;
    EXPECT_TRUE(WaitFor([&] { return DropCounts(*store_) == expected; })) << c.what;
  }
  EXPECT_TRUE(store_->Latest(10).empty());

  // The same bytes that were cut or extended above are stored when sent whole, so the refusals
  // came from the damage and did not stop the receiver.
  ASSERT_TRUE(socket_->Send(good));
  EXPECT_EQ(WaitForEvents(1).size(), 1u);
}

TEST_F(TrackingServerTest, DropsAndCountsBadPostsAndKeepsServing) {
  struct Case {
    const char* what;
    std::string path;
    httplib::Headers headers;
    std::string body;
    const char* contentType;
    int status;
    std::optional<DropReason> reason;  // none: not the route's, not counted
  };
  const httplib::Headers deflated = {{"Content-Encoding", "deflate"}};
  // The form is refused even though one of its parts is a valid object, since the body as a whole
  // is not JSON. The last two paths do not match the route, so they end in a 404 that leaves the
  // counts alone.
  const std::vector<Case> cases = {
      {"not JSON", "/v1/s", {}, "hello", "application/json", 400, DropReason::kNotJson},
      {"a JSON array", "/v1/s", {}, "[{}]", "application/json", 400, DropReason::kNotJson},
      {"a form", "/v1/s", {}, "--b\r\n\r\n{}\r\n--b--\r\n", "multipart/form-data; boundary=b", 400,
       DropReason::kNotJson},
      {"one byte over the cap", "/v1/s", {}, ObjectOfSize(kCap + 1), "application/json", 413, DropReason::kTooLarge},
      {"broken deflate", "/v1/s", deflated, "not deflated", "application/json", 400, DropReason::kUnreadable},
      {"a stream with a dash", "/v1/a-b", {}, "{}", "application/json", 404, std::nullopt},
      {"a path below a stream", "/v1/s/t", {}, "{}", "application/json", 404, std::nullopt},
  };
  for (const Case& c : cases) {
    const DropCountMap expected = c.reason ? PlusOne(DropCounts(*store_), *c.reason) : DropCounts(*store_);
    const httplib::Result reply = PostRaw(c.path, c.headers, c.body, c.contentType);
    ASSERT_TRUE(reply) << c.what << ": " << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, c.status) << c.what;
    if (c.reason) {
      EXPECT_EQ(reply->body, R"({"code":1})") << c.what;
    }
    // Read without waiting, unlike for datagrams: a refused post has to be counted before its
    // reply goes out.
    EXPECT_EQ(DropCounts(*store_), expected) << c.what;
  }
  EXPECT_TRUE(store_->Latest(10).empty());

  EXPECT_EQ(Post("/v1/s", "{}"), R"({"code":0})");
  EXPECT_EQ(WaitForEvents(1).size(), 1u);
}

// The server stops reading once the decoded body passes the cap, so the
// client may fail to send the rest instead of reading the 413.
TEST_F(TrackingServerTest, StopsReadingAPostThatDecodesPastTheCap) {
  const std::string bomb = ZerosStream(kPostBombMebibytes);
  // Small enough as sent that its length alone gives no reason to refuse it.
  ASSERT_LT(bomb.size(), kCap);

  const httplib::Result reply = PostRaw("/v1/s", {{"Content-Encoding", "deflate"}}, bomb, "application/json");
  if (reply) {
    EXPECT_EQ(reply->status, 413);
  }
  // The client may give up before the server has counted the post, so this has to wait.
  EXPECT_TRUE(WaitFor([&] { return store_->DroppedCount(DropReason::kTooLarge) == 1; }));

  EXPECT_EQ(Post("/v1/s", "{}"), R"({"code":0})");
  EXPECT_EQ(WaitForEvents(1).size(), 1u);
}

TEST_F(TrackingServerTest, SaysWhyItCannotReceiveDatagrams) {
  const int taken = tracking_->DatagramPort();
  // The first address fails because the fixture's server already holds the port, the second
  // because its name cannot be resolved. Both must give the same opening with address and port;
  // the reason after the colon depends on the system and is not compared.
  for (const std::string& address : {std::string("127.0.0.1"), testing_support::kUnresolvableHost}) {
    TrackingServer other(*store_);
    std::string error;
    EXPECT_FALSE(other.StartDatagrams(address, taken, error)) << address;
    EXPECT_EQ(error.rfind("cannot receive datagrams on " + address + ":" + std::to_string(taken) + ": ", 0), 0u)
        << error;
    // A failed start must leave no port behind that a caller could take for a working one.
    EXPECT_EQ(other.DatagramPort(), 0);
  }
}

TEST_F(TrackingServerTest, GivesThePortBackWhenDestroyed) {
  const int port = tracking_->DatagramPort();
  tracking_.reset();

  // Binding the same port works only if the destroyed server has closed its socket. socket_ still
  // sends to that port number, so its datagram now reaches the new server.
  TrackingServer next(*store_);
  std::string error;
  ASSERT_TRUE(next.StartDatagrams("127.0.0.1", port, error)) << error;
  ASSERT_TRUE(socket_->Send(Deflated(R"({"_x":"s"})")));
  EXPECT_EQ(WaitForEvents(1).size(), 1u);
}

TEST_F(TrackingServerTest, CountsWhatItCannotStoreWhileAnotherConnectionHoldsTheDatabase) {
  constexpr std::size_t kQueue = 16;
  constexpr std::int64_t kSent = 200;
  // A second server on the fixture's store, with room for 16 events in its queue, so 200 datagrams
  // overfill it quickly while the writer is stuck. The receive buffer keeps its default size.
  TrackingServer tracking(*store_, {kQueue, TrackingLimits{}.receiveBufferBytes});
  std::string error;
  ASSERT_TRUE(tracking.StartDatagrams("127.0.0.1", 0, error)) << error;
  telemetry::DatagramSocket socket("127.0.0.1", tracking.DatagramPort());
  HeldDatabase held(dir_ / EventStore::kFileName);
  ASSERT_TRUE(held.IsHeld());

  const std::string datagram = Deflated(R"({"_x":"s"})");
  for (std::int64_t i = 0; i < kSent; ++i) {
    ASSERT_TRUE(socket.Send(datagram));
  }
  // The receiving thread never waits on the database: with the writer
  // stuck, what the queue cannot take is refused at once (how much depends
  // on how many batches the writer tries meanwhile).
  EXPECT_TRUE(WaitFor([&] { return store_->DroppedCount(DropReason::kQueueFull) > 0; }));
  // A batch is counted here once SQLite gives up waiting for the lock, so this takes longer to
  // show than the full queue.
  EXPECT_TRUE(WaitFor([&] { return store_->DroppedCount(DropReason::kStoreFailed) > 0; }));

  held.Release();
  // Which datagrams were stored, refused or given up on depends on timing; only their sum is
  // fixed, at 200.
  EXPECT_TRUE(WaitFor([&] { return Accounted(*store_) == kSent; })) << Accounted(*store_);
  std::string listing;
  // A second store on the same file can know only what was written to the database, so finding the
  // counts in its listing shows that they are saved and not just held in memory.
  const auto lister = EventStore::Open(dir_ / EventStore::kFileName, error);
  ASSERT_TRUE(lister) << error;
  const std::string counted = "queue_full=" + std::to_string(store_->DroppedCount(DropReason::kQueueFull)) +
                              " store_failed=" + std::to_string(store_->DroppedCount(DropReason::kStoreFailed));
  EXPECT_TRUE(WaitFor([&] {
    listing = lister->ListLatest(1);
    return listing.find(counted) != std::string::npos;
  })) << listing;
}

TEST_F(TrackingServerTest, AccountsForEveryDatagramOfABurstIntoASmallBuffer) {
  constexpr std::size_t kQueue = 64;
  constexpr int kTinyBuffer = 4096;
  // With 4096 bytes of receive buffer the kernel itself drops datagrams before the server can read
  // them; those must turn up under kOverflow.
  TrackingServer tracking(*store_, {kQueue, kTinyBuffer});
  std::string error;
  ASSERT_TRUE(tracking.StartDatagrams("127.0.0.1", 0, error)) << error;
  telemetry::DatagramSocket socket("127.0.0.1", tracking.DatagramPort());
  const std::string datagram = Deflated(R"({"_x":"s","payload":"a burst"})");
  std::int64_t sent = 0;
  for (; sent < 20000; ++sent) {
    ASSERT_TRUE(socket.Send(datagram));
  }

  // The kernel reports its drops with the next datagram received, so a
  // straggler follows now and then until everything is accounted for.
  auto lastProbe = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor(
      [&] {
        // `sent` grows with each straggler, so the target moves along: after 20000 datagrams and
        // three stragglers the sum has to reach 20003.
        if (Accounted(*store_) == sent) {
          return true;
        }
        // The gap of 200 ms keeps the stragglers from filling the small buffer again and adding
        // drops of their own.
        if (std::chrono::steady_clock::now() - lastProbe > std::chrono::milliseconds{200}) {
          socket.Send(datagram);
          ++sent;
          lastProbe = std::chrono::steady_clock::now();
        }
        return false;
      },
      std::chrono::seconds{30}))
      << Accounted(*store_) << " of " << sent;
}

TEST_F(TrackingServerTest, BoundsTheStreamNameAndTheBodyItStores) {
  const std::string longest(TrackingServer::kMaxStreamChars, 's');
  const std::string tooLong(TrackingServer::kMaxStreamChars + 1, 's');
  // A name of exactly kMaxStreamChars is still accepted, on both routes; the loop below starts one
  // character further.
  ASSERT_TRUE(socket_->Send(Deflated(R"({"_x":")" + longest + R"("})")));
  EXPECT_EQ(Post("/v1/" + longest, "{}"), R"({"code":0})");
  EXPECT_EQ(WaitForEvents(2).size(), 2u);

  // A path past 8 KiB is refused (414) by httplib before any route.
  for (const auto& [stream, postStatus] : {std::pair{tooLong, 400}, {std::string(8192, 's'), 414}}) {
    // Covers the datagram alone: it is compared before the post is sent, since the post may add a
    // count of its own.
    const DropCountMap expected = PlusOne(DropCounts(*store_), DropReason::kNoStream);
    ASSERT_TRUE(socket_->Send(Deflated(R"({"_x":")" + stream + R"("})")));
    EXPECT_TRUE(WaitFor([&] { return DropCounts(*store_) == expected; })) << stream.size();
    // With "/v1/" in front, the name of 8192 characters makes a path of 8196, just over the 8 KiB
    // that httplib takes.
    const httplib::Result reply = PostRaw("/v1/" + stream, {}, "{}", "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, postStatus);
  }
  // The name that is one character too long counts twice, for its datagram and its post. The one
  // of 8192 counts once, for its datagram, as its post never reached the route.
  EXPECT_EQ(store_->DroppedCount(DropReason::kNoStream), 3);

  // Small datagrams that inflate to a quarter of a MiB each.
  const std::string inflating = Deflated(ObjectOfSize(256 * 1024));
  // Below 1 KiB each, the 400 datagrams come to less than 400 KiB as sent, but stored in full they
  // would take 100 MiB.
  ASSERT_LT(inflating.size(), 1024u);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(socket_->Send(inflating));
  }
  EXPECT_TRUE(WaitFor([&] { return store_->DroppedCount(DropReason::kTooLarge) == 400; }));
  // The two events with the longest name from the start of the test are still the only ones.
  EXPECT_EQ(store_->Latest(100).size(), 2u);
  std::uintmax_t bytes = 0;
  // Adds up the whole folder, so files SQLite keeps beside the database count as well.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    bytes += entry.file_size();
  }
  EXPECT_LT(bytes, 1u << 20);
}

// The writer, not the route, waits on a database another process holds
// for several seconds: posts are answered as soon as their events are
// queued, and the events are stored once the database is free, or counted
// where SQLite gave up on them.
TEST_F(TrackingServerTest, AnswersPostsWhileAnotherConnectionHoldsTheDatabase) {
  HeldDatabase held(dir_ / EventStore::kFileName);
  ASSERT_TRUE(held.IsHeld());
  // PostFor fails the test if a post is refused, so the queue must have room for three seconds of
  // posts from one client while nothing can be written.
  const std::int64_t posted = PostFor(std::chrono::seconds{3});
  held.Release();

  EXPECT_TRUE(WaitFor([&] { return Accounted(*store_) == posted; })) << Accounted(*store_) << " of " << posted;
  // Holds only if the writer gives up on a batch at least once in those three seconds, so the hold
  // has to stay longer than the store's wait for a lock.
  EXPECT_GT(store_->DroppedCount(DropReason::kStoreFailed), 0);
  EXPECT_GT(store_->Latest(1).size(), 0u);
}

// Stopped as soon as the database is free, the writer still stores what
// was queued meanwhile.
TEST_F(TrackingServerTest, StoresWhatItQueuedWhenStopped) {
  HeldDatabase held(dir_ / EventStore::kFileName);
  ASSERT_TRUE(held.IsHeld());
  const std::int64_t posted = PostFor(std::chrono::milliseconds{1500});
  held.Release();
  // The host goes first, so no post can arrive while the server shuts down.
  https_.reset();
  tracking_.reset();

  // No WaitFor here: by the time the server's destructor returns, each queued event must be stored
  // or counted.
  EXPECT_EQ(Accounted(*store_), posted);
  EXPECT_GT(store_->Latest(1).size(), 0u);
}

TEST_F(TrackingServerTest, RefusesPostsWhileTheQueueIsFull) {
  // With room for a single event the queue fills after a few posts. The fixture's route feeds the
  // fixture's own server, so this one needs its own HTTPS host, declared after it so that it stops
  // first.
  TrackingServer tracking(*store_, {1, TrackingLimits{}.receiveBufferBytes});
  HttpHost https(std::make_unique<httplib::SSLServer>(certificate_->Certificate(), certificate_->Key()));
  tracking.Register(https.Server());
  ASSERT_TRUE(https.Start("127.0.0.1", 0));
  HeldDatabase held(dir_ / EventStore::kFileName);
  ASSERT_TRUE(held.IsHeld());

  // One event with the stuck writer, one queued: the next is refused.
  const auto client = KeptAliveClient(https.Port());
  int status = 0;
  std::string body;
  std::int64_t accepted = 0;
  // How many posts get through depends on when the writer takes the first event off the queue, so
  // the loop posts until one is refused instead of expecting a fixed number. A lost connection
  // gives -1, which also ends the loop and then fails the check for 503.
  ASSERT_TRUE(WaitFor([&] {
    const httplib::Result reply = client->Post("/v1/s", "{}", "application/json");
    status = reply ? reply->status : -1;
    body = reply ? reply->body : "";
    accepted += status == 200 ? 1 : 0;
    return status != 200;
  }));
  EXPECT_EQ(status, 503);
  EXPECT_EQ(body, R"({"code":1})");
  // Exactly one, because the loop stops at the first refusal.
  EXPECT_EQ(store_->DroppedCount(DropReason::kQueueFull), 1);

  held.Release();
  // The extra one is the refused post, which Accounted includes under kQueueFull.
  EXPECT_TRUE(WaitFor([&] { return Accounted(*store_) == accepted + 1; })) << Accounted(*store_);
}

TEST_F(TrackingServerTest, ItsRouteKeepsStoringAfterItGoes) {
  // The HTTPS host keeps running with the route that this server registered, so whatever the
  // handler and its writer use has to live on after the TrackingServer is gone.
  tracking_.reset();

  EXPECT_EQ(Post("/v1/s", "{}"), R"({"code":0})");
  EXPECT_EQ(WaitForEvents(1).size(), 1u);
}

}  // namespace
}  // namespace services
