#include "engine/ProtocolConnection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "WaitFor.h"

namespace browser {
namespace {

using testing_support::WaitFor;

// The engine's end of the pipe is played by the test.
class ProtocolConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    connection_.Start(
        sockets_[0],
        [this](const std::string& method, const Json::Value&, const std::string& sessionId) {
          std::lock_guard lock(mutex_);
          events_.push_back(method + "@" + sessionId);
        },
        [this] { isClosed_ = true; }, [] {});
  }
  void TearDown() override {
    connection_.Stop();
    close(sockets_[0]);
    close(sockets_[1]);
  }
  // What the connection does not read any more is lost, as with a real engine.
  void EngineWrites(const std::string& bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t count = send(sockets_[1], bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (count <= 0) {
        return;
      }
      written += static_cast<std::size_t>(count);
    }
  }
  std::string EngineReads() {
    std::string text(4096, '\0');
    const ssize_t count = read(sockets_[1], text.data(), text.size());
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  int sockets_[2] = {-1, -1};
  engine::ProtocolConnection connection_;
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::atomic<bool> isClosed_{false};
};

TEST_F(ProtocolConnectionTest, CommandsAreNulTerminatedJsonAndAnswersFindTheirCallers) {
  std::atomic<int> answer{0};
  ASSERT_TRUE(connection_.Send("Page.navigate", Json::Value(Json::objectValue), "S1",
                               [&](const Json::Value& result, const std::string& error) {
                                 answer = error.empty() ? result["frameId"].asInt() : -1;
                               }));
  const std::string sent = EngineReads();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), '\0');
  EXPECT_EQ(sent, std::string("{\"id\":1,\"method\":\"Page.navigate\",\"params\":{},\"sessionId\":\"S1\"}") + '\0');
  // An event and the answer in one chunk, the answer split over two.
  EngineWrites(std::string("{\"method\":\"Page.loadEventFired\",\"sessionId\":\"S1\"}") + '\0' + "{\"id\":1,\"res");
  EngineWrites(std::string("ult\":{\"frameId\":7}}") + '\0');
  EXPECT_TRUE(WaitFor([&] { return answer == 7; }));
  EXPECT_EQ(Events(), std::vector<std::string>{"Page.loadEventFired@S1"});
  EXPECT_FALSE(isClosed_);
}

TEST_F(ProtocolConnectionTest, ErrorsReachTheCaller) {
  std::string error;
  std::atomic<bool> isAnswered{false};
  connection_.Send("Nope.nothing", Json::Value(), {}, [&](const Json::Value&, const std::string& text) {
    error = text;
    isAnswered = true;
  });
  EngineReads();
  EngineWrites(std::string("{\"id\":1,\"error\":{\"code\":-32601,\"message\":\"not found\"}}") + '\0');
  ASSERT_TRUE(WaitFor([&] { return isAnswered.load(); }));
  EXPECT_EQ(error, "not found");
}

class BrokenEngineTest : public ProtocolConnectionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BrokenEngineTest, EndsTheConnection) {
  EngineWrites(GetParam());
  EXPECT_TRUE(WaitFor([&] { return isClosed_.load(); }));
  EXPECT_FALSE(connection_.Send("Page.enable", Json::Value()));
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, BrokenEngineTest,
    ::testing::Values(std::string("not json") + '\0', std::string("[1,2]") + '\0', std::string("{\"x\":1}") + '\0',
                      std::string("{\"method\":\"A\",\"params\":") + std::string(engine::ProtocolConnection::kMaxMessageBytes + 2, ' '),
                      // Deeper than any message of a healthy engine: refused, not thrown.
                      "{\"method\":\"A\",\"params\":" + std::string(300, '[') + std::string(300, ']') + "}" + '\0'));

TEST_F(ProtocolConnectionTest, TheEnginesEndIsNoticed) {
  shutdown(sockets_[1], SHUT_RDWR);
  EXPECT_TRUE(WaitFor([&] { return isClosed_.load(); }));
}

}  // namespace
}  // namespace browser
