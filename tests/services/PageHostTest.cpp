/*
 * Runs PageHost behind a real HTTP server on loopback and checks which paths it answers, what body
 * and content type come back, and how it treats a missing folder or a Range header that asks for
 * too much. The fixture registers the page hosts, starts the server and hands out a client; the
 * tests then compare the replies with files written to a temporary folder, or with the pages under
 * kWebFolder. Registration comes before the start, because the server should know its routes
 * before the first request arrives.
 */
#include "PageHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HttpHost.h"
#include "TempDir.h"
#include "ServiceDefaults.h"

namespace services {
namespace {

using testing_support::TempDir;

const std::filesystem::path kRepositoryWeb =
    std::filesystem::path(kWebFolder);

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Serves the page hosts given and hands out a client that sends paths as
// they are written, so the server sees every dot and percent sign.
class PageHostTest : public testing::Test {
 protected:
  // The reference points into client_, so it stays valid until the fixture goes or Serve is called
  // again, which would replace the client.
  httplib::Client& Serve(const std::vector<PageHost>& pages) {
    for (const PageHost& page : pages) {
      EXPECT_TRUE(page.Register(host_.Server()));
    }
    // Port 0 lets the system pick a free port, which the client then learns from Port(). Test runs
    // side by side thus do not collide.
    EXPECT_TRUE(host_.Start("127.0.0.1", 0));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", host_.Port());
    client_->set_url_encode(false);
    return *client_;
  }

  HttpHost host_{std::make_unique<httplib::Server>()};
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PageHostTest, ServesTheFolderOfItsPrefixAndNothingBeyond) {
  const TempDir folder;
  const std::filesystem::path web = folder / "web";
  WriteText(web / "tools/dist/index.html", "<p>event page</p>");
  WriteText(web / "tools/dist/assets/map.js", "draw();");
  // The same text lies at three levels outside the served folder, so whichever level a path climbs
  // to, a leak would show the word "secret" in the reply.
  for (const auto& secret : {folder / "secret.txt", web / "secret.txt", web / "tools/secret.txt"}) {
    WriteText(secret, "secret");
  }
  httplib::Client& client = Serve({PageHost(web, "/tools/dist/")});

  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  // One "..", two and three climb from dist to web/tools, web and the temporary folder. A
  // secret.txt exists at each level, so a 404 there means the path was refused and not that the
  // file was absent. The ".." in assets/../index.html stays inside dist and is still served. The
  // last rows spell the same climbs in percent codes: %2e is a dot, %2f a slash and %5c a
  // backslash.
  const std::vector<Case> cases = {
      {"/tools/dist/", 200, "<p>event page</p>"},
      {"/tools/dist/index.html", 200, "<p>event page</p>"},
      {"/tools/dist/index.html?type=helltide", 200, "<p>event page</p>"},
      {"/tools/dist/assets/map.js", 200, "draw();"},
      {"/tools/dist/assets/../index.html", 200, "<p>event page</p>"},
      {"/tools/dist/missing.html", 404, ""},
      {"/tools/secret.txt", 404, ""},
      {"/tools/dist/../secret.txt", 404, ""},
      {"/tools/dist/../../secret.txt", 404, ""},
      {"/tools/dist/../../../secret.txt", 404, ""},
      {"/tools/dist/assets/../../secret.txt", 404, ""},
      {"/tools/dist/%2e%2e/%2e%2e/secret.txt", 404, ""},
      {"/tools/dist/%2E%2E%2F%2E%2E%2Fsecret.txt", 404, ""},
      {"/tools/dist/..%2f..%2f..%2fsecret.txt", 404, ""},
      {"/tools/dist/%2e%2e%5csecret.txt", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const httplib::Result reply = client.Get(c.path);
    // A Result is empty when no reply came at all; the lines below dereference it, so the test has
    // to stop here.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply->body, c.body);
    } else {
      // The wording of an error page is left open; it just must not carry the content of a file.
      EXPECT_EQ(reply->body.find("secret"), std::string::npos);
    }
  }
}

TEST_F(PageHostTest, RepositoryPlaceholdersAreServedAsHtml) {
  // Two hosts share one server, so each prefix has to find its own folder under the same root.
  httplib::Client& client =
      Serve({PageHost(kRepositoryWeb, "/tools/dist/"), PageHost(kRepositoryWeb, "/2023/diabloDemo/dist/")});

  for (const char* path : {"/tools/dist/index.html?type=helltide", "/tools/dist/index.html?type=worldboss",
                           "/tools/dist/index.html?type=legion", "/2023/diabloDemo/dist/index.html"}) {
    SCOPED_TRACE(path);
    const httplib::Result reply = client.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // rfind from position 0 can match only at the start, so a charset may follow "text/html".
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_EQ(reply->body.rfind("<!DOCTYPE html>", 0), 0u);
  }
}

TEST(PageHostRegisterTest, MissingFolderIsRefused) {
  const TempDir folder;
  WriteText(folder / "tools/index.html", "not the dist folder");
  httplib::Server server;

  // The root exists here but holds only tools, so Register has to look for the folder of the
  // prefix and not just the root. The last line shows that the same root passes with a prefix that
  // does exist.
  EXPECT_FALSE(PageHost(folder.Path(), "/tools/dist/").Register(server));
  EXPECT_FALSE(PageHost(folder / "missing", "/tools/").Register(server));
  EXPECT_TRUE(PageHost(folder.Path(), "/tools/").Register(server));
}

TEST_F(PageHostTest, RefusesOverlappingOrManyRangesWith416) {
  const TempDir folder;
  WriteText(folder / "web/tools/dist/index.html", std::string(1000, 'p'));
  httplib::Client& client = Serve({PageHost(folder / "web", "/tools/dist/")});
  // One range plus 999 more, each the whole page: served in full, they would turn a 1000-byte file
  // into a reply of about a million bytes.
  std::string thousand = "bytes=0-999";
  for (int i = 0; i < 999; ++i) {
    thousand += ",0-999";
  }
  // Two separate ranges pass and five are refused; the exact limit between them is not pinned
  // down. In "0-9,5-20" bytes 5 to 9 are asked for twice, which is enough for a 416.
  const std::vector<std::pair<std::string, int>> cases = {
      {"bytes=0-9", 206},       {"bytes=0-9,20-29", 206}, {"bytes=0-9,20-29,40-49,60-69,80-89", 416},
      {"bytes=0-9,5-20", 416}, {thousand, 416}};
  for (const auto& [range, status] : cases) {
    const httplib::Result reply = client.Get("/tools/dist/index.html", {{"Range", range}});
    ASSERT_TRUE(reply);
    // The header with a thousand ranges would flood the failure message, so only its first 40
    // characters are shown.
    EXPECT_EQ(reply->status, status) << range.substr(0, 40);
    // Even with the part headers around two ten-byte ranges the reply stays below the page's 1000
    // bytes, so a fallback to the whole page would show.
    EXPECT_LT(reply->body.size(), 1000u);
  }
}

}  // namespace
}  // namespace services
