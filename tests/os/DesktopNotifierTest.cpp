/*
 * Tries DesktopNotifier in three settings: a bus address nobody answers at, a session without a
 * bus, and a private bus with dunst as the notification service. Show hands the notification to a
 * worker thread and returns, so the tests wait for what follows: lines collected by LogLines, or
 * notifications that dunst reports. The order of the suites counts, because GLib keeps its first
 * session bus connection for the whole process; the cases without a bus therefore come before the
 * fixture that starts one.
 */
#include "DesktopNotifier.h"

#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DunstProcess.h"
#include "ReadFile.h"
#include "ScopedEnvironment.h"
#include "SessionBus.h"
#include "TempDir.h"
#include "WaitFor.h"
#include "XServerTest.h"

namespace os {
namespace {

using namespace std::chrono_literals;

// The Chinese texts also show that UTF-8 reaches the service unchanged.
const DesktopNotification kReminder{.summary = "地狱狂潮 5分钟后开始",
                                    .body = "正文",
                                    .iconName = "emberwatch",
                                    .expiryMs = 20000,
                                    .soundName = "message-new-instant"};

// The lines a notifier logs, from its worker thread.
class LogLines {
 public:
  // The returned function holds a pointer to this object, so a LogLines must outlive the notifier
  // it is given to; the tests create it first.
  DesktopNotifier::LogSink Sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  // Returns a copy made under the lock, so the caller can look through it while the worker adds
  // more.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// First, before any test has made GLib connect to a bus.
TEST(DesktopNotifierWithoutBusTest, ShowReturnsAtOnceAndOneLineIsLogged) {
  const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string kept = previous != nullptr ? previous : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/emberwatch-test-bus", 1);
  LogLines log;
  {
    // The inner block ends the notifier before the lines are counted for good.
    DesktopNotifier notifier("Emberwatch", log.Sink());
    const auto start = std::chrono::steady_clock::now();
    notifier.Show(kReminder);
    notifier.Show(kReminder);
    // The bound is far above the cost of handing over two notifications; it fails if Show waits
    // for a slow connection attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(testing_support::WaitFor([&] { return !log.Lines().empty(); }));
  }
  // Two notifications failed in the same outage, yet they leave a single line.
  EXPECT_EQ(log.Lines().size(), 1u);
  if (previous != nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// A unix socket bound at `path`, as a bus listens there.
int ListenAt(const std::filesystem::path& path) {
  // Binding alone creates the socket file. Nothing calls listen or accept, so a check for the bus
  // passes here by finding a socket at the path, not by connecting to it. The caller owns the
  // descriptor and closes it.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and its last byte is never copied over, so the path stays
  // terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return fd;
}

TEST(DesktopNotifierWithoutBusTest, ASessionHasABusWhenItNamesOneOrTheUserBusListens) {
  const testing_support::TempDir withBus;
  const int bus = ListenAt(withBus / "bus");
  const testing_support::TempDir withoutBus;
  std::filesystem::create_directory(withoutBus / "not-a-socket");
  const struct {
    std::optional<std::string> address;
    std::optional<std::string> runtime;
    bool hasBus;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", std::nullopt, true},
      {"unix:abstract=/tmp/dbus-x,guid=0", withoutBus.Path().string(), true},
      {"autolaunch:", withBus.Path().string(), false},
      {std::nullopt, withBus.Path().string(), true},
      {"", withBus.Path().string(), true},
      {std::nullopt, withoutBus.Path().string(), false},
      {std::nullopt, (withoutBus / "not-a-socket").string(), false},
      {std::nullopt, std::nullopt, false},
      {std::nullopt, "relative", false},
  };
  // A named address counts even when the runtime folder holds no socket, while "autolaunch:"
  // counts as none even when it does. An empty address is treated like an unset one: both fall
  // back to a socket called "bus" in the runtime folder.
  for (const auto& c : cases) {
    // Made anew in each round, so one row's environment does not carry over into the next.
    const testing_support::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", c.address);
    const testing_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(DesktopNotifier::HasSessionBus(), c.hasBus)
        << c.address.value_or("(unset)") << " " << c.runtime.value_or("(unset)");
  }
  close(bus);
}

// dbus-launch's mark on a display whose session bus it started: the owner of
// this selection.
std::string AutolaunchedBusSelection() {
  std::string machine = testing_support::ReadFile("/etc/machine-id");
  // Drops the newline at the end of the file. Should the text be empty, npos + 1 wraps to 0 and
  // erase has nothing to remove.
  machine.erase(machine.find_last_not_of("\n") + 1);
  // getpwuid returns null for a user without an account entry; the name part then stays empty.
  const passwd* account = getpwuid(getuid());
  return std::string("_DBUS_SESSION_BUS_SELECTION_") + (account != nullptr ? account->pw_name : "") + "_" + machine;
}

// A bare X session: a display but no bus, where GLib would run dbus-launch,
// whose bus and notification daemon would outlive us.
TEST(DesktopNotifierWithoutBusTest, WithoutABusNotificationsAreOffWithOneLineAndNoBusIsStarted) {
  const testing_support::XvfbServer server;
  ASSERT_TRUE(server.IsRunning());
  const testing_support::TempDir runtime;
  const testing_support::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const testing_support::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().string());
  LogLines log;
  DesktopNotifier notifier("Emberwatch", log.Sink());
  // Checked without waiting: the missing bus is noticed and logged while the notifier is being
  // constructed, before any Show.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("no session bus"), std::string::npos) << log.Lines()[0];
  notifier.Show(kReminder);
  Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  // False makes the server create the atom if nobody has used the name yet, so the owner can be
  // asked for either way.
  const Atom selection = XInternAtom(display, AutolaunchedBusSelection().c_str(), False);
  // An autolaunch takes a few tens of milliseconds; none may come.
  EXPECT_FALSE(testing_support::WaitFor([&] { return XGetSelectionOwner(display, selection) != None; },
                                        std::chrono::seconds{1}));
  XCloseDisplay(display);
  // The Show above adds no second line; the one from construction covers the whole run.
  EXPECT_EQ(log.Lines().size(), 1u);
}

// A private X server and session bus for the suite (GLib keeps its first
// connection to a session bus for the life of the process), dunst per test
// when asked.
class DesktopNotifierTest : public testing_support::XServerTest<> {
 protected:
  static void SetUpTestSuite() {
    // The X server comes up before the bus and goes down after it, so the bus does not outlive the
    // display.
    XServerTest::SetUpTestSuite();
    bus_ = new testing_support::SessionBus();
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
    XServerTest::TearDownTestSuite();
  }
  void SetUp() override {
    // A failed ASSERT in the base SetUp returns only from that function; this check stops here as
    // well, before the bus is looked at.
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    ASSERT_TRUE(bus_->IsRunning());
  }

  static testing_support::SessionBus* bus_;
  LogLines log_;
};

testing_support::SessionBus* DesktopNotifierTest::bus_ = nullptr;

TEST_F(DesktopNotifierTest, TheServiceGetsTextsIconExpiryAndSound) {
  testing_support::DunstProcess dunst;
  ASSERT_TRUE(dunst.IsRunning());
  DesktopNotifier notifier("Emberwatch", log_.Sink());
  notifier.Show(kReminder);
  // Show returns before the service has been called, so its arrival has to be waited for.
  ASSERT_TRUE(testing_support::WaitFor([&] { return dunst.Sent().size() == 1; }));
  const testing_support::SentNotification sent = dunst.Sent().front();
  EXPECT_EQ(sent.appName, "Emberwatch");
  EXPECT_EQ(sent.summary, kReminder.summary);
  EXPECT_EQ(sent.body, kReminder.body);
  EXPECT_EQ(sent.iconName, "emberwatch");
  EXPECT_EQ(sent.expiryMs, 20000);
  EXPECT_EQ(sent.textHints.at("sound-name"), "message-new-instant");
  // Sent holds the fields of the request, Kept what dunst made of it. The second look shows that
  // dunst took over the 20000 ms as its own timeout.
  const auto kept = dunst.Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].summary, kReminder.summary);
  EXPECT_EQ(kept[0].body, kReminder.body);
  EXPECT_EQ(kept[0].timeoutMs, 20000);
  // A notification that goes through leaves no line.
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DesktopNotifierTest, AnOutageLeavesOneLineUntilANotificationGoesThrough) {
  DesktopNotifier notifier("Emberwatch", log_.Sink());
  // Gives each notification a summary of its own, so that dunst's list can tell which ones
  // arrived.
  const auto numbered = [](int number) {
    DesktopNotification notification = kReminder;
    notification.summary += " #" + std::to_string(number);
    return notification;
  };
  for (int number = 1; number <= 3; ++number) {
    notifier.Show(numbered(number));
  }
  // The first has failed once its line is there; the two behind it may
  // still be on their way when the service comes, and may then go through.
  ASSERT_TRUE(testing_support::WaitFor([&] { return !log_.Lines().empty(); }));
  testing_support::DunstProcess dunst;
  ASSERT_TRUE(dunst.IsRunning());
  // Sent while dunst is running, so this one must arrive even though the attempts before it met no
  // service.
  notifier.Show(numbered(4));
  const auto hasSent = [&dunst](const DesktopNotification& notification) {
    const auto sent = dunst.Sent();
    return std::any_of(sent.begin(), sent.end(), [&](const auto& one) { return one.summary == notification.summary; });
  };
  ASSERT_TRUE(testing_support::WaitFor([&] { return hasSent(numbered(4)); }));
  // A failed notification is dropped and not kept for later: a reminder shown after the outage
  // would give a wrong time.
  EXPECT_FALSE(hasSent(numbered(1))) << "a dropped notification was shown later";
  // Up to three notifications failed, but the outage as a whole gets one line.
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_NE(log_.Lines()[0].find("not shown"), std::string::npos) << log_.Lines()[0];
}

}  // namespace
}  // namespace os
