#include "Analytics.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DefaultProperties.h"
#include "DefaultSender.h"
#include "JsonText.h"
#include "ServerThread.h"
#include "SilentListener.h"
#include "UdpReceiver.h"
#include "WaitFor.h"
#include "RecordingSink.h"

namespace telemetry {
namespace {

using testing_support::WaitFor;

constexpr const char* kAddressSetting = "EMBERWATCH_TRACKING_ADDR";
constexpr const char* kHttpsPortSetting = "EMBERWATCH_TRACKING_HTTPS_PORT";
constexpr const char* kDatagramPortSetting = "EMBERWATCH_TRACKING_UDP_PORT";

int PortOf(const std::string& host) { return std::stoi(host.substr(host.rfind(':') + 1)); }

// Points the tracking settings at loopback ports.
void SetTrackingSettings(int httpsPort, int datagramPort) {
  setenv(kAddressSetting, "127.0.0.1", 1);
  setenv(kHttpsPortSetting, std::to_string(httpsPort).c_str(), 1);
  setenv(kDatagramPortSetting, std::to_string(datagramPort).c_str(), 1);
}

// Reports on standard error each attempt's end, so a child process shows
// that its sender was stopped rather than cut off.
class StderrSink final : public SendLogSink {
 public:
  void Write(const std::string& text) override {
    std::fprintf(stderr, "attempt ended: [%s]\n", text.c_str());
  }
};

// A facade of the test's own whose Init sends to a UDP receiver.
class AnalyticsTest : public testing::Test {
 protected:
  AnalyticsTest() { SetTrackingSettings(9, receiver_.Port()); }
  ~AnalyticsTest() override {
    unsetenv(kAddressSetting);
    unsetenv(kHttpsPortSetting);
    unsetenv(kDatagramPortSetting);
  }

  Json::Value ReceiveBody() {
    const std::optional<std::string> text = receiver_.ReceiveInflated();
    EXPECT_TRUE(text) << "no datagram arrived";
    return json::ParseJsonText(text.value_or("")).value_or(Json::Value());
  }

  testing_support::UdpReceiver receiver_;
  Analytics analytics_;
};

TEST_F(AnalyticsTest, NothingIsSentBeforeInit) {
  DefaultProperties bag;
  EXPECT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "before", &bag));
  EXPECT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "before"));
  EXPECT_TRUE(analytics_.SetCommonProperties(&bag));
  EXPECT_TRUE(analytics_.SetBaseProperties(&bag));
  EXPECT_FALSE(json::ParseJsonText(bag.ToJsonText())->isMember("cookie_id"));

  ASSERT_TRUE(analytics_.Init());
  EXPECT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "after"));

  EXPECT_EQ(ReceiveBody()["x_event_id"], "after");
}

TEST_F(AnalyticsTest, TrackWithoutABagSendsOnlyTheCommonData) {
  ASSERT_TRUE(analytics_.Init());

  EXPECT_TRUE(analytics_.Track(kRequestChannel, kDatagramTransport, "bare"));

  const Json::Value body = ReceiveBody();
  EXPECT_EQ(body.getMemberNames(),
            (std::vector<std::string>{"_x", "cookie_id", "track_id", "type", "x_event_id"}));
  EXPECT_EQ(body["_x"], "gearloft_track");
  EXPECT_EQ(body["type"], "track");
  EXPECT_EQ(body["x_event_id"], "bare");
  EXPECT_EQ(body["cookie_id"].asString().size(), 36u);
}

TEST_F(AnalyticsTest, TheLayersAndTheCallersMembersTravelTogether) {
  ASSERT_TRUE(analytics_.Init());
  DefaultProperties base;
  base.SetString("level", "base");
  DefaultProperties common;
  common.SetBool("mode", true);
  ASSERT_TRUE(analytics_.SetBaseProperties(&base));
  ASSERT_TRUE(analytics_.SetCommonProperties(&common));
  DefaultProperties bag;
  bag.SetString("mine", "x");

  ASSERT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "layered", &bag));

  const Json::Value body = ReceiveBody();
  EXPECT_EQ(body["mine"], "x");
  EXPECT_EQ(body["level"], "base");
  EXPECT_EQ(body["mode"], 1);
  // The caller's bag was filled too.
  EXPECT_EQ((*json::ParseJsonText(bag.ToJsonText()))["cookie_id"], body["cookie_id"]);
}

TEST_F(AnalyticsTest, TrackIdsHaveNineDigitsInGroupsOfAtLeast100) {
  ASSERT_TRUE(analytics_.Init());
  constexpr int kEvents = 300;
  for (int i = 0; i < kEvents; ++i) {
    ASSERT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "id"));
  }

  std::set<std::int64_t> ids;
  for (int i = 0; i < kEvents; ++i) {
    const Json::Value id = ReceiveBody()["track_id"];
    ASSERT_TRUE(id.isInt());
    const std::int64_t value = id.asInt64();
    EXPECT_GE(value, 100100100);
    EXPECT_LE(value, 999999999);
    EXPECT_GE(value / 1000000, 100);
    EXPECT_GE(value / 1000 % 1000, 100) << value;
    EXPECT_GE(value % 1000, 100) << value;
    ids.insert(value);
  }
  EXPECT_GT(ids.size(), kEvents / 2u);
}

TEST_F(AnalyticsTest, EachInitStartsARunWithItsOwnCookieId) {
  ASSERT_TRUE(analytics_.Init());
  analytics_.Track(kEventChannel, kDatagramTransport, "one");
  analytics_.Track(kEventChannel, kDatagramTransport, "two");
  const std::string first = ReceiveBody()["cookie_id"].asString();
  const std::string second = ReceiveBody()["cookie_id"].asString();

  ASSERT_TRUE(analytics_.Init());
  analytics_.Track(kEventChannel, kDatagramTransport, "three");
  const std::string third = ReceiveBody()["cookie_id"].asString();

  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_FALSE(third.empty());
  EXPECT_NE(first, third);
}

TEST_F(AnalyticsTest, InitHandsTheLogSinkToItsSender) {
  // A plain HTTP server: every HTTPS attempt fails at once.
  httplib::Server plain;
  testing_support::ServerThread running(plain);
  SetTrackingSettings(PortOf(running.Host()), receiver_.Port());
  RecordingSink sink;
  ASSERT_TRUE(analytics_.SetLogSink(&sink));
  ASSERT_TRUE(analytics_.Init());

  analytics_.Track(kEventChannel, kHttpsTransport, "logged");
  analytics_.Track(kEventChannel, kDatagramTransport, "marker");

  EXPECT_EQ(ReceiveBody()["x_event_id"], "marker");
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(AnalyticsTest, NullPartsAreRefused) {
  EXPECT_FALSE(analytics_.SetDater(nullptr));
  EXPECT_FALSE(analytics_.SetSender(nullptr));
  EXPECT_FALSE(analytics_.SetLogSink(nullptr));
}

TEST_F(AnalyticsTest, AfterShutDownTrackSendsNothingForGood) {
  ASSERT_TRUE(analytics_.Init());
  analytics_.ShutDown();

  EXPECT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "late"));
  EXPECT_FALSE(analytics_.Init());
  EXPECT_FALSE(analytics_.SetSender(new DefaultSender(nullptr)));
  EXPECT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "later"));

  EXPECT_FALSE(receiver_.HasPending());
}

TEST_F(AnalyticsTest, TrackRunsOnSeveralThreadsWhileInitReplacesTheParts) {
  ASSERT_TRUE(analytics_.Init());
  std::atomic<int> refused{0};
  std::vector<std::thread> trackers;
  for (int t = 0; t < 3; ++t) {
    trackers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        DefaultProperties bag;
        bag.SetInt("i", i);
        refused += analytics_.Track(kEventChannel, kDatagramTransport, "busy", &bag) ? 0 : 1;
      }
    });
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(analytics_.Init());
  }
  for (std::thread& tracker : trackers) {
    tracker.join();
  }

  EXPECT_EQ(refused, 0);
  ASSERT_TRUE(analytics_.Track(kEventChannel, kDatagramTransport, "last"));
  // Whatever got through before is well formed; the last event arrives.
  for (Json::Value body = ReceiveBody(); body["x_event_id"] != "last"; body = ReceiveBody()) {
    ASSERT_EQ(body["x_event_id"], "busy");
    ASSERT_EQ(body["cookie_id"].asString().size(), 36u);
  }
}

TEST(AnalyticsInstanceTest, ConcurrentFirstCallsGetTheOneInstance) {
  std::atomic<bool> go{false};
  std::vector<Analytics*> seen(4, nullptr);
  std::vector<std::thread> callers;
  for (Analytics*& slot : seen) {
    callers.emplace_back([&go, &slot] {
      while (!go) {
        std::this_thread::yield();
      }
      slot = Analytics::GetInstance();
    });
  }
  go = true;
  for (std::thread& caller : callers) {
    caller.join();
  }

  ASSERT_NE(seen[0], nullptr);
  for (Analytics* instance : seen) {
    EXPECT_EQ(instance, seen[0]);
  }
  EXPECT_EQ(Analytics::GetInstance(), seen[0]);
}

// The process instance queues events for a server that never answers and
// the program exits: the exit hook must stop the sender, cutting its attempt
// short, without a hang or a crash.
TEST(AnalyticsDeathTest, ExitWithEventsQueuedForASilentServerEndsPromptly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(5);  // a hang becomes death by SIGALRM
        testing_support::SilentListener silent;
        SetTrackingSettings(PortOf(silent.Host()), 9);
        static StderrSink sink;  // built before the instance: outlives the exit hook
        Analytics* analytics = Analytics::GetInstance();
        analytics->SetLogSink(&sink);
        analytics->Init();
        for (int i = 0; i < 1000; ++i) {
          analytics->Track(kEventChannel, kHttpsTransport, "queued");
        }
        if (!WaitFor([&] { return silent.HasPendingConnection(); })) {
          std::_Exit(2);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "attempt ended: \\[\\]");
}

}  // namespace
}  // namespace telemetry
