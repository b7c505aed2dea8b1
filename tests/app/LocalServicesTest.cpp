// The program's start of its local services, on ports of the test's own.
#include "LocalServices.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Deflated.h"
#include "EventStore.h"
#include "LoopbackPorts.h"
#include "LoopbackSocket.h"
#include "MessageLoop.h"
#include "PumpUntil.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "WaitFor.h"

namespace app {
namespace {

using testing_support::WaitFor;

// Ended: no such process, or one that only waits to be reaped by whoever
// inherited it.
bool IsGone(pid_t pid) {
  // The state letter follows the program name, which stands in brackets and may itself hold spaces
  // or brackets, so the last ") " is looked for: in "4711 (a) b) Z 1" the letter two places on is
  // Z, a zombie. An empty read counts as no such process.
  const std::string stat = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0);
}

class LocalServicesTest : public testing::Test {
 protected:
  // The ports are held from the fixture's construction until here, so that no two picks are alike;
  // from now on the services or Occupy can bind them.
  void SetUp() override { ports_.Release(); }
  void TearDown() override {
    for (const int fd : occupied_) {
      close(fd);
    }
  }

  // The callback writes to log_ through this, so what is returned must end before the fixture
  // does. A local of the test body does.
  std::unique_ptr<LocalServices> Start() {
    return LocalServices::Start(where_, EMBERWATCH_SERVICES_BINARY, folder_,
                                [this](std::string_view line) { log_.emplace_back(line); });
  }

  void Occupy(int port, int type) {
    const int fd = testing_support::BindLoopback(port, type);
    // A failed assertion leaves only this helper, not the calling test, and the bad descriptor is
    // not kept for TearDown to close.
    ASSERT_GE(fd, 0) << port;
    occupied_.push_back(fd);
  }

  // When the store cannot be opened, the reason is returned in place of the events. A search for
  // an event id then fails, and the printed text tells why.
  std::string StoredEvents() {
    std::string error;
    const auto store = services::EventStore::Open(folder_ / services::EventStore::kFileName, error);
    return store ? store->ListLatest(10) : error;
  }

  bool SendDatagram(const std::string& json) const {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(where_.trackingDatagramPort));
    const std::string body = testing_support::Deflated(json);
    // True means that the local socket took the whole body as one datagram; it does not show that
    // anyone has read it.
    const bool isSent = sendto(fd, body.data(), body.size(), 0, reinterpret_cast<sockaddr*>(&address),
                               sizeof(address)) == static_cast<ssize_t>(body.size());
    close(fd);
    return isSent;
  }

  testing_support::TempDir temp_;
  const std::filesystem::path folder_ = temp_ / "services";
  testing_support::LoopbackPorts ports_;  // let go before a test starts the services
  // Members are made in the order of their declaration, so temp_, folder_ and ports_ must stay
  // above the members that use them. The first six picks are stream ports; the last is the
  // datagram port.
  const config::EmbeddedServices where_{"127.0.0.1",
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_STREAM),
                                        ports_.Pick(SOCK_DGRAM)};
  std::vector<std::string> log_;
  std::vector<int> occupied_;
};

TEST_F(LocalServicesTest, WhatComesBeforeTheyServeIsAnsweredNotRefused) {
  const auto services = Start();
  ASSERT_NE(services, nullptr);
  // At once: the datagram waits in its socket, the request in the queue.
  ASSERT_TRUE(SendDatagram(R"({"_x": "gearloft_track", "x_event_id": "sent_before_serving"})"));
  httplib::Client api("127.0.0.1", where_.apiPort);
  const httplib::Result answer = api.Get("/api/diabloiv/cache/operate");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error()) << testing_support::ReadFile(folder_ / "services.log");
  EXPECT_EQ(answer->status, 200);
  // Storing happens in another process at its own pace, so the store is opened and read again
  // until the event is there.
  EXPECT_TRUE(WaitFor([&] { return StoredEvents().find("sent_before_serving") != std::string::npos; }))
      << StoredEvents();
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ca.pem"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "publisher.pem"));
  EXPECT_TRUE(log_.empty());
}

TEST_F(LocalServicesTest, TheyEndWithTheObjectAndFreeTheirPorts) {
  auto services = Start();
  ASSERT_NE(services, nullptr);
  // The pid is copied out first, because after the reset there is no object left to ask.
  const pid_t pid = services->Pid();
  httplib::Client api("127.0.0.1", where_.apiPort);
  ASSERT_TRUE(api.Get("/api/diabloiv/base/get-time"));
  services.reset();
  // Checked at once and without WaitFor: the destructor must return only when the process has
  // ended.
  EXPECT_TRUE(IsGone(pid));
  // Binding both ports again shows that neither the stream side nor the datagram side is still
  // held.
  Occupy(where_.apiPort, SOCK_STREAM);
  Occupy(where_.trackingDatagramPort, SOCK_DGRAM);
}

// A forked copy of the test standing in for the program: it starts the
// services, tells their pid and waits to be killed; it is killed with the
// object (and with the test).
class ProgramStandIn {
 public:
  explicit ProgramStandIn(const std::function<pid_t()>& startServices) {
    int ends[2];
    if (pipe(ends) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The child has to ask for this itself, since fork does not pass the setting on. It then
      // dies with the test even if the destructor never runs.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const pid_t services = startServices();
      const bool isTold = write(ends[1], &services, sizeof(services)) == sizeof(services);
      // pause returns after a handled signal, hence the loop. If the pid could not be told, the
      // child ends at once.
      while (isTold) {
        pause();
      }
      // _exit skips the exit handlers and static destructors that the child has copied from the
      // test process.
      _exit(1);
    }
    // With the parent's own copy of the write end open, read could never see the end of the pipe
    // and would hang if the child died without writing.
    close(ends[1]);
    if (read(ends[0], &services_, sizeof(services_)) != sizeof(services_)) {
      services_ = 0;
    }
    close(ends[0]);
  }
  ~ProgramStandIn() { Kill(); }
  ProgramStandIn(const ProgramStandIn&) = delete;
  ProgramStandIn& operator=(const ProgramStandIn&) = delete;

  pid_t Services() const { return services_; }
  // waitpid reaps the child, and resetting pid_ makes the destructor's second call do nothing
  // after a test has killed it by hand.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  pid_t services_ = 0;
};

TEST_F(LocalServicesTest, TheyEndWhenTheProgramIsKilled) {
  // This runs in the forked child, so the log lines and the released object exist only in that
  // copy of the fixture.
  ProgramStandIn program([this] {
    const auto services = Start().release();  // the killed program never ends them itself
    return services != nullptr ? services->Pid() : 0;
  });
  ASSERT_GT(program.Services(), 0);
  httplib::Client api("127.0.0.1", where_.apiPort);
  // An answer before the kill shows that the services were really up, so that their end can be put
  // down to it.
  ASSERT_TRUE(api.Get("/api/diabloiv/base/get-time"));
  program.Kill();
  EXPECT_TRUE(WaitFor([&] { return IsGone(program.Services()); }));
}

TEST_F(LocalServicesTest, TheirFirstPortServedMeansTheyRunAlreadyAndNothingStarts) {
  Occupy(where_.apiPort, SOCK_STREAM);
  EXPECT_EQ(Start(), nullptr);
  EXPECT_TRUE(log_.empty());
  // With no log file in the folder, the start has stopped before it launched anything.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "services.log"));
}

TEST_F(LocalServicesTest, TheirFirstPortHeldButNotServedStartsNothingAndSaysSo) {
  // Bound without listening, as a closed connection holds its port a while.
  const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(where_.apiPort));
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  occupied_.push_back(held);
  EXPECT_EQ(Start(), nullptr);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("port " + std::to_string(where_.apiPort)), std::string::npos) << log_[0];
}

TEST_F(LocalServicesTest, AnotherTakenPortStartsNothingSaysWhichAndKeepsNoPort) {
  Occupy(where_.trackingDatagramPort, SOCK_DGRAM);
  EXPECT_EQ(Start(), nullptr);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("port " + std::to_string(where_.trackingDatagramPort)), std::string::npos) << log_[0];
  // The API port can be bound again, so a start that fails on a later port has let go of those it
  // had already taken.
  Occupy(where_.apiPort, SOCK_STREAM);
}

TEST_F(LocalServicesTest, AnEndBeforeTheProgramsIsToldAndLeavesThePortsRefusing) {
  // Declared before the services so that it is destroyed after them; they are watched through it.
  os::MessageLoop loop;
  const auto services = LocalServices::Start(where_, temp_ / "no-such-program", folder_,
                                             [this](std::string_view line) { log_.emplace_back(line); });
  // A binary that cannot be run still gives an object. The failure shows only later, as the exit
  // status that the watch reports.
  ASSERT_NE(services, nullptr);
  services->WatchForEnd(loop, [this](std::string_view line) { log_.emplace_back(line); });
  ASSERT_TRUE(testing_support::PumpUntil(loop, [this] { return !log_.empty(); }));
  EXPECT_NE(log_[0].find("exit status 127"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find((folder_ / "services.log").string()), std::string::npos) << log_[0];
  httplib::Client api("127.0.0.1", where_.apiPort);
  EXPECT_FALSE(api.Get("/api/diabloiv/base/get-time"));
}

}  // namespace
}  // namespace app
