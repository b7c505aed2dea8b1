// Emberwatch's data manager against the real emberwatch-services program:
// it polls the event API, decrypts the altar file and reports to the
// tracking server, whose database then holds the events.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Config.h"
#include "DiabloIVDataManager.h"
#include "EventStore.h"
#include "JsonText.h"
#include "MessageLoop.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "TextConversion.h"
#include "TestClocks.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "ServiceDefaults.h"
#include "ServicesProcess.h"
#include "SlowClients.h"

namespace services {
namespace {

using testing_support::WaitFor;

using testing_support::ReadFile;

using testing_support::ServicesProcess;

TEST(EndToEndTest, DataManagerPollsDecryptsAndReportsToTheRealServices) {
  std::setlocale(LC_ALL, "C.UTF-8");
  testing_support::TempDir dataDir;
  testing_support::TempDir configDir;
  ServicesProcess services(EMBERWATCH_SERVICES_BINARY, dataDir.Path());
  ASSERT_TRUE(services.IsServing()) << ReadFile(services.Log());
  setenv("EMBERWATCH_TRACKING_ADDR", "127.0.0.1", 1);
  setenv("EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services.DatagramPort()).c_str(), 1);

  os::MessageLoop loop;
  const os::HWND target = os::CreateMessageWindow([](os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return os::LRESULT{0}; });
  os::ShowWindow(target, os::SW_SHOW);
  auto clock = std::make_shared<testing_support::ManualClock>();
  {
    data::DiabloIVDataManager manager({services.ApiHost(), services.DownloadHost(), config::AltarKey(),
                                       config::AltarIv(), configDir.Path(), clock, {}});
    manager.SetTargetWindow(target);
    manager.Init();
    // Until the feed first answers, the values are predictions.
    ASSERT_TRUE(WaitFor([&] {
      clock->AdvanceToNextSleep(std::chrono::milliseconds{10000});
      const data::ScheduleSnapshot snapshot = manager.GetScheduleSnapshot();
      return !snapshot.IsPredicted(data::WatchedEvent::kHelltide) &&
             snapshot.LeftTimeOf(data::WatchedEvent::kHelltide) != data::kNoLeftTime;
    }));
    EXPECT_EQ(manager.GetLastFetchStatus(), 0);
    EXPECT_GT(manager.GetScheduleSnapshot().LeftTimeOf(data::WatchedEvent::kHelltide), 0);

    const auto served = json::ParseJsonText(os::WideToAnsi(manager.GetPositionText()));
    const auto shipped = json::ParseJsonText(ReadFile(std::filesystem::path(kDataFolder) / "altars.json"));
    ASSERT_TRUE(served && shipped);
    EXPECT_EQ(*served, *shipped);

    std::string error;
    const auto store = EventStore::Open(dataDir / EventStore::kFileName, error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(WaitFor([&] {
      const std::string listed = store->ListLatest(10);
      return listed.find("gearloft_request") != std::string::npos;
    }));
  }
  os::DestroyWindow(target);
  unsetenv("EMBERWATCH_TRACKING_ADDR");
  unsetenv("EMBERWATCH_TRACKING_UDP_PORT");
  EXPECT_EQ(services.Stop(), 0);
}

int PortOf(const std::string& host) { return std::stoi(host.substr(host.rfind(':') + 1)); }

TEST(EndToEndTest, EndsSoonOnSigtermWithSlowClientsConnected) {
  testing_support::TempDir dataDir;
  ServicesProcess services(EMBERWATCH_SERVICES_BINARY, dataDir.Path());
  ASSERT_TRUE(services.IsServing()) << ReadFile(services.Log());
  constexpr auto kPace = std::chrono::milliseconds{100};
  const SlowClients api(PortOf(services.ApiHost()), 32, SlowClients::Sources::kOwnAddresses, kPace);
  const SlowClients tracking(services.TrackingHttpsPort(), 32, SlowClients::Sources::kOwnAddresses, kPace);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(services.Stop(), 0);
  // Generous: the services end in milliseconds, but tests share the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{3});
}

}  // namespace
}  // namespace services
