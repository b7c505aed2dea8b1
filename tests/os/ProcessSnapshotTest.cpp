#include "ProcessSnapshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SleepingChild.h"
#include "TempDir.h"

namespace os {
namespace {

using testing_support::SleepingChild;

// The name the snapshot gives the process, or "<missing>".
std::wstring NameOf(pid_t pid) {
  const auto processes = SnapshotProcesses();
  if (!processes) {
    return L"<no snapshot>";
  }
  const auto found = std::find_if(processes->begin(), processes->end(),
                                  [pid](const ProcessEntry& entry) { return entry.pid == pid; });
  return found == processes->end() ? L"<missing>" : found->exeFile;
}

TEST(ProcessSnapshotTest, ListsThisTestUnderItsFileName) {
  EXPECT_EQ(NameOf(getpid()), L"process_snapshot_test");
}

TEST(ProcessSnapshotTest, NamesEachProcessAfterItsExecutableOrWineProgram) {
  struct Case {
    const char* file;
    const char* argv0;  // empty: the program's path
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"Some Name.exe", "", L"Some Name.exe"},
      {"A Name Longer Than Fifteen.exe", "", L"A Name Longer Than Fifteen.exe"},
      {"wine64-preloader", "C:\\Games\\Booster\\Booster.exe", L"Booster.exe"},
      {"wine", "/home/player/Games/Unix Style.exe", L"Unix Style.exe"},
      {"Plain.exe", "C:\\Games\\Other.exe", L"Plain.exe"},  // argv[0] counts for Wine loaders only
  };
  testing_support::TempDir dir;
  std::vector<std::unique_ptr<SleepingChild>> children;
  for (const Case& c : cases) {
    children.push_back(std::make_unique<SleepingChild>(dir / c.file, c.argv0));
    ASSERT_GT(children.back()->Pid(), 0) << c.file;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(NameOf(children[i]->Pid()), cases[i].expected) << cases[i].file;
  }
}

TEST(ProcessSnapshotTest, DeletedExecutableKeepsItsName) {
  testing_support::TempDir dir;
  const SleepingChild child(dir / "Gone.exe");
  ASSERT_GT(child.Pid(), 0);
  std::filesystem::remove(dir / "Gone.exe");
  EXPECT_EQ(NameOf(child.Pid()), L"Gone.exe");
}

// An ended but not yet reaped process has no executable link left; the
// kernel's own name for it is cut to 15 characters and may hold parentheses.
TEST(ProcessSnapshotTest, ProcessWithoutExecutableLinkShowsTheKernelsName) {
  testing_support::TempDir dir;
  const SleepingChild child(dir / "Odd) Name (x).exe");
  ASSERT_GT(child.Pid(), 0);
  ASSERT_EQ(kill(child.Pid(), SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child.Pid()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(NameOf(child.Pid()), L"Odd) Name (x).e");
}

}  // namespace
}  // namespace os
