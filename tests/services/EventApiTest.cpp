#include "EventApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>

#include "EventSchedule.h"
#include "HttpHost.h"
#include "HttpRequests.h"
#include "JsonText.h"
#include "TempDir.h"
#include "WorldEventSnapshot.h"

namespace services {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kAnchorMs = 1'709'251'200'000;  // 2024-03-01T00:00:00Z

// Every event starts at kAnchorMs.
constexpr const char* kModel = R"({
  "helltide": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 3600000, "durationMs": 3300000},
  "legion": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 1500000, "durationMs": 300000, "leadMs": 300000,
             "locations": ["Kehjistan"]},
  "worldBoss": {"anchor": "2024-03-01T00:00:00Z", "periodMs": 12600000, "durationMs": 900000, "leadMs": 3600000,
                "locations": ["Ashava"]}
})";

class EventApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "schedule.json") << kModel;
    std::string error;
    std::optional<schedule::ScheduleModel> model = schedule::ScheduleModel::Load(dir_ / "schedule.json", error);
    ASSERT_TRUE(model.has_value()) << error;
    // A temporary, as the program uses it: the routes must not need it afterwards.
    EventApi(*model, [this] { return clockMs_.load(); }).Register(host_.Server());
    ASSERT_TRUE(host_.Start("127.0.0.1", 0));
  }

  // The body of a GET that must succeed.
  std::string Get(const std::string& route) {
    const net::Response response = net::Get("http://127.0.0.1:" + std::to_string(host_.Port()) + route);
    EXPECT_EQ(response.status_code, 200) << route << ": " << response.error.message;
    return response.text;
  }

  testing_support::TempDir dir_;
  std::atomic<std::int64_t> clockMs_{kAnchorMs};
  HttpHost host_{std::make_unique<httplib::Server>()};
};

// The members the client reads, with the types it converts them from.
void ExpectClientTypes(const Json::Value& document) {
  for (const char* name : {"helltideStatus", "legionStatus", "worldBossStatus"}) {
    EXPECT_TRUE(document.isMember(name) && document[name].isBool()) << name;
  }
  for (const char* name : {"helltideLeftTime", "legionLeftTime", "worldBossLeftTime", "currrentTime"}) {
    EXPECT_TRUE(document.isMember(name) && document[name].isInt64()) << name;
  }
  for (const char* name : {"legionLocation", "worldBossLocation"}) {
    EXPECT_TRUE(!document.isMember(name) || document[name].isString()) << name;
  }
}

TEST_F(EventApiTest, ServesTheDocumentTheClientReads) {
  struct Case {
    std::int64_t offsetMs;
    data::ScheduleSnapshot expected;
    const char* what;
  };
  using testing_support::WorldEventSnapshot;
  const Case cases[] = {
      {-kMinute,
       WorldEventSnapshot({.leftTime = kMinute},
                          {.status = data::kEventAnnounced, .leftTime = kMinute, .location = "Kehjistan"},
                          {.status = data::kEventAnnounced, .leftTime = kMinute, .location = "Ashava"}),
       "a minute before every start"},
      {kMinute,
       WorldEventSnapshot({.status = data::kEventUnderWay, .leftTime = 54 * kMinute},
                          {.status = data::kEventUnderWay, .leftTime = 4 * kMinute, .location = "Kehjistan"},
                          {.status = data::kEventUnderWay, .leftTime = 14 * kMinute, .location = "Ashava"}),
       "a minute into every event"},
      {16 * kMinute,
       WorldEventSnapshot({.status = data::kEventUnderWay, .leftTime = 39 * kMinute}, {.leftTime = 9 * kMinute},
                          {.leftTime = 194 * kMinute}),
       "legion and world boss over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clockMs_ = kAnchorMs + c.offsetMs;
    const std::string body = Get("/api/diabloiv/cache/operate");
    const std::optional<Json::Value> document = json::ParseJsonObject(body);
    ASSERT_TRUE(document.has_value()) << body;
    ExpectClientTypes(*document);
    EXPECT_EQ((*document)["currrentTime"].asInt64(), clockMs_.load());

    data::EventSchedule schedule;
    EXPECT_TRUE(schedule.Parse(body)) << body;
    EXPECT_EQ(schedule.GetSnapshot(), c.expected) << body;
  }
}

TEST_F(EventApiTest, ServesTheServerTime) {
  clockMs_ = kAnchorMs + 1234;
  const std::optional<Json::Value> reply = json::ParseJsonObject(Get("/api/diabloiv/base/get-time"));
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE((*reply)["code"].isInt() && (*reply)["code"].asInt() == 0);
  ASSERT_TRUE((*reply)["data"].isObject());
  ASSERT_TRUE((*reply)["data"]["info"].isInt64());
  EXPECT_EQ((*reply)["data"]["info"].asInt64(), kAnchorMs + 1234);
}

TEST_F(EventApiTest, AnswersJson) {
  httplib::Client client("127.0.0.1", host_.Port());
  for (const char* route : {"/api/diabloiv/cache/operate", "/api/diabloiv/base/get-time"}) {
    const httplib::Result result = client.Get(route);
    ASSERT_TRUE(result) << route;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << route;
  }
}

}  // namespace
}  // namespace services
