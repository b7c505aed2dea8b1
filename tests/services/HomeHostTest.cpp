#include "HomeHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "HttpHost.h"

namespace services {
namespace {

TEST(HomeHostTest, VersionPageAnswersTheGivenTextExactly) {
  for (const char* version : {"1.3", "1.4.2-beta", "1.3 "}) {
    SCOPED_TRACE(version);
    HttpHost host(std::make_unique<httplib::Server>());
    HomeHost(version).Register(host.Server());
    ASSERT_TRUE(host.Start("127.0.0.1", 0));

    const httplib::Result reply = httplib::Client("127.0.0.1", host.Port()).Get("/verison.html");

    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(reply->body, version);
  }
}

TEST(HomeHostTest, HomePageIsHtmlAndNothingElseIsServed) {
  HttpHost host(std::make_unique<httplib::Server>());
  HomeHost("1.3").Register(host.Server());
  ASSERT_TRUE(host.Start("127.0.0.1", 0));
  httplib::Client client("127.0.0.1", host.Port());

  const httplib::Result home = client.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_EQ(home->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(home->body.find("<h1>Emberwatch</h1>"), std::string::npos);

  for (const char* path : {"/version.html", "/verisonXhtml", "/verison.html/", "/index.html"}) {
    SCOPED_TRACE(path);
    const httplib::Result reply = client.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
  }
}

}  // namespace
}  // namespace services
