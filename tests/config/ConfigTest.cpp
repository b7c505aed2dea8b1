#include "Config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"

namespace config {
namespace {

using ScopedEnv = testing_support::ScopedEnvironment;

TEST(ConfigTest, BuildDefaultsAreSound) { EXPECT_TRUE(Problems().empty()); }

TEST(ConfigTest, EnvironmentOverridesTheBuildDefault) {
  ScopedEnv api("EMBERWATCH_API_HOST", "events.example:8080");
  ScopedEnv download("EMBERWATCH_DOWNLOAD_HOST", "files.example");
  EXPECT_EQ(ApiHost(), "events.example:8080");
  EXPECT_EQ(DownloadHost(), "files.example");
  EXPECT_TRUE(Problems().empty());
}

TEST(ConfigTest, EveryHostSettingIsChecked) {
  for (const char* variable : {"EMBERWATCH_API_HOST", "EMBERWATCH_DOWNLOAD_HOST", "EMBERWATCH_HOME_HOST",
                               "EMBERWATCH_EVENT_PAGE_HOST", "EMBERWATCH_ALTAR_PAGE_HOST"}) {
    ScopedEnv bad(variable, "host/path");
    const auto problems = Problems();
    ASSERT_EQ(problems.size(), 1u) << variable;
    EXPECT_EQ(problems.front().rfind(variable, 0), 0u);
  }
}

TEST(ConfigTest, GameClassesAreSplitAtSemicolons) {
  EXPECT_TRUE(GameClasses().empty());
  ScopedEnv classes("EMBERWATCH_GAME_CLASSES", ";steam_app_2344520;;Diablo IV.exe;");
  EXPECT_EQ(GameClasses(), (std::vector<std::string>{"steam_app_2344520", "Diablo IV.exe"}));
}

TEST(ConfigTest, HostsThatWouldChangeTheUrlAreNamed) {
  const struct {
    const char* host;
    bool sound;
  } cases[] = {
      {"127.0.0.1:47801", true}, {"localhost", true},     {"[::1]:80", true},      {"[::1]", true},
      {"", false},               {"host/path", false},    {"user@host", false},    {"host:0", false},
      {"host:70000", false},     {"host:", false},        {"a b", false},          {"host?x", false},
      {":80", false},            {"host:80:81", false},   {"[::1]x", false},       {"host\\x", false},
  };
  for (const auto& c : cases) {
    ScopedEnv api("EMBERWATCH_API_HOST", c.host);
    EXPECT_EQ(Problems().empty(), c.sound) << '"' << c.host << '"';
  }
}

TEST(ConfigTest, KeyAndIvMustHaveTheirLengthsAndAreNeverPrinted) {
  ScopedEnv key("EMBERWATCH_ALTAR_KEY", "secret-but-short");
  ScopedEnv iv("EMBERWATCH_ALTAR_IV", "0123456789abcdef0");
  const auto problems = Problems();
  ASSERT_EQ(problems.size(), 2u);
  for (const std::string& problem : problems) {
    EXPECT_EQ(problem.find("secret"), std::string::npos);
  }
}

TEST(ConfigTest, TrackingPortsFallBackToTheBuildDefaultAndAreNamed) {
  ScopedEnv https("EMBERWATCH_TRACKING_HTTPS_PORT", "443");
  ScopedEnv udp("EMBERWATCH_TRACKING_UDP_PORT", "not-a-port");
  EXPECT_EQ(TrackingHttpsPort(), 443);
  EXPECT_EQ(TrackingDatagramPort(), 39600);
  ASSERT_EQ(Problems().size(), 1u);
  EXPECT_NE(Problems()[0].find("EMBERWATCH_TRACKING_UDP_PORT"), std::string::npos);
}

TEST(ConfigTest, BrowserIdleTimeIsSecondsUpToADayElseTheBuildDefault) {
  EXPECT_EQ(BrowserIdleSeconds(), 180);
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{"0", 0}, {"5", 5}, {"86400", 86400}, {"86401", 180}, {"-1", 180}, {"", 180}, {"1.5", 180}, {"9999999", 180}};
  for (const auto& c : cases) {
    ScopedEnv idle("EMBERWATCH_BROWSER_IDLE_S", c.value);
    EXPECT_EQ(BrowserIdleSeconds(), c.seconds) << '"' << c.value << '"';
    EXPECT_EQ(Problems().empty(), c.seconds != 180) << '"' << c.value << '"';
  }
}

TEST(ConfigTest, TrackingAddressIsAHostWithoutPortOrEmpty) {
  for (const auto& [address, sound] : {std::pair{"", true}, {"127.0.0.1", true}, {"track.example", true},
                                       {"127.0.0.1:39600", false}, {"a/b", false}}) {
    ScopedEnv tracking("EMBERWATCH_TRACKING_ADDR", address);
    EXPECT_EQ(Problems().empty(), sound) << address;
  }
}

}  // namespace
}  // namespace config
