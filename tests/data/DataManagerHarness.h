#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiabloIVDataManager.h"
#include "MessageLoop.h"
#include "PumpUntil.h"
#include "TempDir.h"
#include "TestClocks.h"
#include "TestHttpServer.h"
#include "WaitFor.h"
#include "WindowApi.h"

namespace data {

// A data manager pointed at a loopback server (give its answers, then call
// StartServer), a config folder of its own, and a target window on this
// thread's message loop that records the messages it gets. No telemetry
// leaves the test unless a test points the tracking settings somewhere.
class DataManagerHarness : public ::testing::Test {
 protected:
  static constexpr const char* kPollPath = "/api/diabloiv/cache/operate";
  static constexpr const char* kTimePath = "/api/diabloiv/base/get-time";
  static constexpr const char* kPositionPath = "/Tools/position.bytes";

  DataManagerHarness() { setenv("EMBERWATCH_TRACKING_ADDR", "", 1); }
  ~DataManagerHarness() override {
    manager_.reset();
    os::DestroyWindow(target_);
    unsetenv("EMBERWATCH_TRACKING_ADDR");
  }

  void StartServer() { server_.Start(); }

  // The local log of a manager the harness starts.
  std::filesystem::path LogFile() const { return folder_ / "log" / "emberwatch.log"; }

  DiabloIVDataManager& Start(std::shared_ptr<os::Clock> clock, bool visible = true,
                             std::string altarKey = {}, std::string altarIv = {}) {
    return StartWithApi(server_.Host(), std::move(clock), visible, std::move(altarKey), std::move(altarIv));
  }

  DiabloIVDataManager& StartWithApi(const std::string& apiHost, std::shared_ptr<os::Clock> clock, bool visible,
                                    std::string altarKey = {}, std::string altarIv = {}) {
    manager_.reset();
    manager_.emplace(DataManagerOptions{apiHost, server_.Host(), std::move(altarKey), std::move(altarIv),
                                        folder_.Path(), std::move(clock), LogFile()});
    os::ShowWindow(target_, visible ? os::SW_SHOW : os::SW_HIDE);
    manager_->SetTargetWindow(target_);
    manager_->Init();
    return *manager_;
  }

  // Runs the loop until `done` holds.
  bool PumpUntil(const std::function<bool()>& done) {
    return testing_support::PumpUntil(loop_, done, std::chrono::seconds{10});
  }

  int Polls() const { return server_.RequestCount(kPollPath); }

  // Lets the manager's clock run until the poll count reaches `polls`.
  bool RunUntilPolls(testing_support::ManualClock& clock, int polls) {
    constexpr auto kLongestPollDelay = std::chrono::milliseconds{10000};
    for (int step = 0; step < 100 && Polls() < polls; ++step) {
      if (!clock.AdvanceToNextSleep(kLongestPollDelay)) {
        return false;
      }
    }
    return Polls() >= polls;
  }

  testing_support::TestHttpServer server_;
  testing_support::TempDir folder_;
  os::MessageLoop loop_;
  std::vector<os::UINT> received_;
  const os::HWND target_ = os::CreateMessageWindow([this](os::HWND, os::UINT message, os::WPARAM, os::LPARAM) {
    received_.push_back(message);
    return os::LRESULT{0};
  });
  std::optional<DiabloIVDataManager> manager_;
};

}  // namespace data
