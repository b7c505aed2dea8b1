#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestHttpServer.h"

namespace {

using testing_support::TestHttpServer;

TEST(VersionCheckTest, APageNamesAVersionOnlyAsDigitsAndDots) {
  const struct {
    std::string page;
    std::optional<std::string> version;
  } cases[] = {
      {"1.3", "1.3"},
      {"1.3\n", "1.3"},                          // most text files end in a line break
      {"\xef\xbb\xbf" "1.3", std::nullopt},      // a byte-order mark is no whitespace
      {" \t1.4\r\n", "1.4"},
      {"1.2", "1.2"},                            // older: a rollback may be intended
      {"2.10.1", "2.10.1"},
      {"7", "7"},
      {std::string(32, '1'), std::string(32, '1')},
      {std::string(33, '1'), std::nullopt},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {"1.3 beta", std::nullopt},
      {"1..3", std::nullopt},
      {".3", std::nullopt},
      {"1.", std::nullopt},
      {"v1.3", std::nullopt},
      {"1.3\n1.4", std::nullopt},
      {"<html><body>Sign in to the hotel Wi-Fi</body></html>", std::nullopt},
  };
  for (const auto& [page, version] : cases) {
    EXPECT_EQ(update::ReadVersionText(page), version) << "\"" << page << "\"";
  }
}

TEST(VersionCheckTest, FetchGivesTheVersionOrSaysWhyNot) {
  TestHttpServer home;
  home.Answer("/verison.html", 200, "1.4\n");
  home.Start();
  std::string error;
  EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), "1.4");

  const struct {
    int status;
    std::string body;
    const char* error;
  } failures[] = {
      {200, "<!doctype html><title>Portal</title>", "names no version"},
      {200, "", "names no version"},
      {404, "1.4", "answered 404"},
  };
  for (const auto& [status, body, expected] : failures) {
    home.Answer("/verison.html", status, body);
    error.clear();
    EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), std::nullopt) << body;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  // Up to the first zero byte.
  home.Answer("/verison.html", 200, std::string("1.5\n\0<html>", 11));
  EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), "1.5");
}

}  // namespace
