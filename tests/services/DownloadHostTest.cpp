#include "DownloadHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AltarDecoder.h"
#include "HttpHost.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "ServiceDefaults.h"

namespace services {
namespace {

using testing_support::TempDir;

constexpr const char* kKey = "Xr4tL9qW2mZ7vB1nC8kD3sF6hJ0pG5yA";
constexpr const char* kIv = "e2R7uI9oP1aS4dF6";

const std::filesystem::path kRepositoryAltars =
    std::filesystem::path(kDataFolder) / "altars.json";

using testing_support::ReadFile;

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A download host made from files in a folder of its own, served on loopback.
class DownloadHostTest : public testing::Test {
 protected:
  std::filesystem::path AltarFile(const std::string& json) const {
    WriteText(folder_ / "altars.json", json);
    return folder_ / "altars.json";
  }
  std::filesystem::path UpdateFile() const { return folder_ / "emberwatch"; }

  // Starts serving `host`; the client talks to it.
  httplib::Client& Serve(const DownloadHost& host) {
    host.Register(server_.Server());
    EXPECT_TRUE(server_.Start("127.0.0.1", 0));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    return *client_;
  }

  TempDir folder_;
  HttpHost server_{std::make_unique<httplib::Server>()};
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(DownloadHostTest, AltarFileDecodesWithTheClientsDecoderToTheJsonText) {
  struct Case {
    const char* name;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"one block exactly, padded by a whole block", R"({"a":"12345678"})"},
      {"one byte short of a block", R"({"a":"1234567"})"},
      {"UTF-8 text", R"({"name":"Altar der Lilith – Kyovashad"})"},
      {"the repository's altar data", ReadFile(kRepositoryAltars)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.json.empty());
    std::string error;
    const std::optional<DownloadHost> host = DownloadHost::Create(AltarFile(c.json), kKey, kIv, std::nullopt, error);
    ASSERT_TRUE(host) << error;
    HttpHost server(std::make_unique<httplib::Server>());
    host->Register(server.Server());
    ASSERT_TRUE(server.Start("127.0.0.1", 0));

    const httplib::Result reply = httplib::Client("127.0.0.1", server.Port()).Get("/Tools/position.bytes");

    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(reply->body.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(reply->body.size() % 4, 0u);
    EXPECT_EQ(data::AltarDecoder(kKey, kIv).Decode(reply->body), c.json);
  }
}

TEST_F(DownloadHostTest, RefusesWhatCannotMakeAnAltarFile) {
  struct Case {
    const char* name;
    std::string json;
    std::string key;
    std::string iv;
  };
  const std::vector<Case> cases = {
      {"key one short", "{}", std::string(kKey).substr(1), kIv},
      {"key one long", "{}", std::string(kKey) + "x", kIv},
      {"IV one short", "{}", kKey, std::string(kIv).substr(1)},
      {"empty file", "", kKey, kIv},
      {"not JSON", "altars: none", kKey, kIv},
      {"JSON cut short", R"({"altars":[{"id":1})", kKey, kIv},
      {"larger than the limit", "\"" + std::string(DownloadHost::kMaxAltarBytes, 'a') + "\"", kKey, kIv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;

    EXPECT_FALSE(DownloadHost::Create(AltarFile(c.json), c.key, c.iv, std::nullopt, error));

    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(DownloadHost::Create(folder_ / "missing.json", kKey, kIv, std::nullopt, error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

TEST_F(DownloadHostTest, ServesTheUpdateFileAsItIsAtRequestTime) {
  std::string first(200'000, '\0');  // several chunks, zero bytes included
  for (std::size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<char>(i * 7 % 256);
  }
  WriteText(UpdateFile(), first);
  std::string error;
  const auto host = DownloadHost::Create(AltarFile("{}"), kKey, kIv, UpdateFile(), error);
  ASSERT_TRUE(host) << error;
  httplib::Client& client = Serve(*host);

  const httplib::Result reply = client.Get("/Tools/emberwatch");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(reply->body, first);

  WriteText(UpdateFile(), "rebuilt");
  const httplib::Result rebuilt = client.Get("/Tools/emberwatch");
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->body, "rebuilt");

  std::filesystem::remove(UpdateFile());
  const httplib::Result removed = client.Get("/Tools/emberwatch");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 404);
}

// Each range as a Range header of `count` ranges of `width` bytes, `step` apart.
std::string RangeHeader(int count, int width, int step) {
  std::string header = "bytes=";
  for (int i = 0; i < count; ++i) {
    header += (i == 0 ? "" : ",") + std::to_string(i * step) + "-" + std::to_string(i * step + width - 1);
  }
  return header;
}

// "bytes=0-,0-,...": `count` times the whole file.
std::string WholeFileRanges(int count) {
  std::string header = "bytes=0-";
  for (int i = 1; i < count; ++i) {
    header += ",0-";
  }
  return header;
}

TEST_F(DownloadHostTest, ServesAFewSeparateRangesAndRefusesOverlappingOrManyWith416) {
  WriteText(UpdateFile(), std::string(4096, 'u'));
  std::string error;
  const auto host = DownloadHost::Create(AltarFile(ReadFile(kRepositoryAltars)), kKey, kIv, UpdateFile(), error);
  ASSERT_TRUE(host) << error;
  httplib::Client& client = Serve(*host);
  struct Case {
    const char* what;
    std::string range;
    int status;
  };
  const std::vector<Case> cases = {
      {"one range", "bytes=0-9", 206},
      {"the last bytes", "bytes=-10", 206},
      {"four separate ranges", RangeHeader(4, 10, 20), 206},
      {"five ranges", RangeHeader(5, 10, 20), 416},
      {"2,700 ranges of the whole file in 8 KB", WholeFileRanges(2700), 416},
      {"two overlapping ranges", "bytes=0-9,5-20", 416},
      {"an open range overlapping a suffix", "bytes=100-,-10", 416},
      {"a range past the end", "bytes=5000-5010", 416},
  };
  for (const char* path : {"/Tools/position.bytes", "/Tools/emberwatch"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + ": " + c.what);
      const httplib::Result reply = client.Get(path, {{"Range", c.range}});
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, c.status);
      EXPECT_LT(reply->body.size(), 4096u);
      if (c.status == 416) {
        EXPECT_EQ(reply->get_header_value("Content-Range").rfind("bytes */", 0), 0u);
      }
    }
  }
}

TEST_F(DownloadHostTest, AnswersNothingElse) {
  std::string error;
  const auto host = DownloadHost::Create(AltarFile("{}"), kKey, kIv, std::nullopt, error);
  ASSERT_TRUE(host) << error;
  httplib::Client& client = Serve(*host);

  for (const char* path : {"/Tools/emberwatch", "/Tools/emberwatch/", "/Tools/Emberwatch.exe", "/Tools/positionXbytes",
                           "/Tools/position.bytes/", "/Tools/", "/", "/tools/position.bytes"}) {
    SCOPED_TRACE(path);
    const httplib::Result reply = client.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
  }
}

}  // namespace
}  // namespace services
