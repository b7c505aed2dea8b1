#include "AcceleratorScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "ProcessSnapshot.h"
#include "SleepingChild.h"
#include "TempDir.h"

namespace telemetry {
namespace {

using testing_support::SleepingChild;

// Every assertion below is about programs the test starts itself, so a
// machine that already runs an accelerator cannot be used.
class AcceleratorScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring running = ScanAccelerators();
    if (!running.empty()) {
      GTEST_SKIP() << "an accelerator program already runs here: " << running;
    }
  }

  testing_support::TempDir dir_;
};

TEST_F(AcceleratorScanTest, MatchesWholeFileNamesWhateverTheirCase) {
  struct Case {
    const char* file;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"EXITLAG.EXE", L"exitlag.exe"},
      {"WtFast.Exe", L"wtfast.exe"},
      {"myexitlag.exe", L""},
      {"exitlag.exe.old", L""},
      {"exitlag", L""},
  };
  for (const Case& c : cases) {
    const SleepingChild child(dir_ / c.file);
    ASSERT_GT(child.Pid(), 0) << c.file;
    EXPECT_EQ(ScanAccelerators(), c.expected) << c.file;
  }
}

// Started in both orders, so one of the rounds disagrees with the order of
// the name list.
TEST_F(AcceleratorScanTest, TwoRunningReportsTheOneTheProcessListShowsFirst) {
  struct Program {
    const char* file;
    const wchar_t* listed;
  };
  const Program exitLag{"ExitLag.exe", L"exitlag.exe"};
  const Program wtFast{"WTFast.exe", L"wtfast.exe"};
  for (const auto& [first, second] : {std::pair{exitLag, wtFast}, std::pair{wtFast, exitLag}}) {
    const SleepingChild firstChild(dir_ / first.file);
    const SleepingChild secondChild(dir_ / second.file);
    ASSERT_GT(firstChild.Pid(), 0);
    ASSERT_GT(secondChild.Pid(), 0);
    const std::map<int, std::wstring> started = {{firstChild.Pid(), first.listed},
                                                 {secondChild.Pid(), second.listed}};

    std::wstring expected;
    const auto processes = os::SnapshotProcesses();
    ASSERT_TRUE(processes.has_value());
    for (const os::ProcessEntry& process : *processes) {
      if (const auto hit = started.find(process.pid); hit != started.end()) {
        expected = hit->second;
        break;
      }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ScanAccelerators(), expected) << first.file << " started first";
  }
}

TEST_F(AcceleratorScanTest, DebugPrivilegeIsNeverEnabled) { EXPECT_FALSE(EnableDebugPrivilege()); }

}  // namespace
}  // namespace telemetry
