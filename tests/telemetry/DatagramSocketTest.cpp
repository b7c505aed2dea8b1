#include "DatagramSocket.h"

#include <gtest/gtest.h>

#include <string>

#include "UdpReceiver.h"
#include "UnresolvableHost.h"

namespace telemetry {
namespace {

TEST(DatagramSocketTest, SendsOneDatagramToTheResolvedPeer) {
  testing_support::UdpReceiver receiver;
  const std::string payload(1000, '\x9c');

  const DatagramSocket socket("localhost", receiver.Port());

  ASSERT_TRUE(socket.IsOpen());
  EXPECT_EQ(socket.PeerAddress(), "127.0.0.1");
  EXPECT_TRUE(socket.Send(payload));
  EXPECT_EQ(receiver.Receive(), payload);
}

TEST(DatagramSocketTest, AHostThatDoesNotResolveGivesNoSocket) {
  for (const std::string& host : {std::string(), testing_support::kUnresolvableHost}) {
    SCOPED_TRACE(host);
    const DatagramSocket socket(host, 9);

    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.PeerAddress(), "");
    EXPECT_FALSE(socket.Send("x"));
  }
}

}  // namespace
}  // namespace telemetry
