/*
 * Fetches the version page from a local server and checks that FetchRemoteVersion gives either the
 * version or nothing and a message that says why.
 */
#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestHttpServer.h"

namespace {

using testing_support::TestHttpServer;

TEST(VersionCheckTest, FetchGivesTheVersionOrSaysWhyNot) {
  TestHttpServer home;
  home.Answer("/verison.html", 200, "1.4\n");
  home.Start();
  std::string error;
  EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), "1.4");

  // The 404 case has a valid version as its body, so only the status can make it fail.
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
    // A message left from the case before could otherwise satisfy the search below.
    error.clear();
    EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), std::nullopt) << body;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  // Up to the first zero byte.
  home.Answer("/verison.html", 200, std::string("1.5\n\0<html>", 11));
  // The body is 11 bytes with the zero at index 4; without the explicit length it would have ended
  // there.
  EXPECT_EQ(update::FetchRemoteVersion(home.Host(), error), "1.5");
}

}  // namespace
