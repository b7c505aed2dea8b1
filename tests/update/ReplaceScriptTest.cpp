#include "ReplaceScript.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "ReadFile.h"
#include "SleepingChild.h"
#include "StandInReport.h"
#include "TempDir.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::SleepingChild;
using testing_support::TempDir;
using testing_support::WaitFor;

using testing_support::ReadFile;

// The fields of /proc/<pid>/stat after the command: state, then the parent.
std::optional<pid_t> ParentOf(const fs::path& processFolder) {
  const std::string stat = ReadFile(processFolder / "stat");
  // The command may itself hold ')' or spaces, so only the last ')' is sure to end it.
  const std::size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) {
    return std::nullopt;
  }
  // Skips ") S ": in "12 (sleep) S 7" the ')' is at index 9 and the parent's number starts at 13.
  return static_cast<pid_t>(std::atol(stat.c_str() + afterName + 4));
}

// Whether a process whose command line holds `text` has a child running `command`.
bool HasChildRunning(const std::string& text, const std::string& command) {
  // Matched only after the whole pass, as /proc may list a child before its parent.
  std::vector<pid_t> holders, parentsOfCommand;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    // Zero bytes separate the arguments in cmdline, so `text` has to lie within a single argument.
    if (ReadFile(entry.path() / "cmdline").find(text) != std::string::npos) {
      holders.push_back(static_cast<pid_t>(std::stol(name)));
    }
    if (ReadFile(entry.path() / "comm") == command + "\n") {
      // A process without a readable parent counts as 0, which is no holder's number.
      parentsOfCommand.push_back(ParentOf(entry.path()).value_or(0));
    }
  }
  return std::any_of(parentsOfCommand.begin(), parentsOfCommand.end(), [&](pid_t parent) {
    return std::find(holders.begin(), holders.end(), parent) != holders.end();
  });
}

TEST(ReplaceScriptTest, WaitsForTheProgramToEndThenReplacesAndStartsIt) {
  TempDir dir;
  // Quotes, spaces and a variable name would each break a shell script that pastes the path in
  // unquoted.
  const fs::path folder = dir / "a folder with 'quotes' and $HOME";
  fs::create_directory(folder);
  const update::UpdatePaths paths(folder);
  std::ofstream(paths.program) << "old program";
  fs::copy_file(STAND_IN, paths.download);
  const fs::path report = dir / "started.txt";
  ::setenv("EMBERWATCH_STAND_IN_REPORT", report.c_str(), 1);
  // Held by pointer so that the test can end the program at a moment of its choosing.
  auto running = std::make_unique<SleepingChild>(dir / "running-program");
  ASSERT_GT(running->Pid(), 0);

  std::string error;
  ASSERT_TRUE(update::WriteReplaceScript(paths, running->Pid(), error)) << error;
  // Once the script sleeps, it has seen the program still running.
  ASSERT_TRUE(WaitFor([&] { return HasChildRunning(paths.script.string(), "sleep"); }, 10s));
  EXPECT_EQ(ReadFile(paths.program), "old program");
  EXPECT_TRUE(fs::exists(paths.script));

  running.reset();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(report) && !fs::exists(paths.script); }, 10s));
  ::unsetenv("EMBERWATCH_STAND_IN_REPORT");
  EXPECT_EQ(ReadFile(paths.program), ReadFile(STAND_IN));
  EXPECT_FALSE(fs::exists(paths.download));
  EXPECT_EQ(fs::status(paths.program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // The report exists before its text is complete, so the content is polled as well.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(report) == testing_support::ExpectedStandInReport(folder); }, 10s)) << ReadFile(report);
}

// A parent that has not reaped the old program yet must not hold the update
// back: a zombie has ended.
TEST(ReplaceScriptTest, AZombieProgramCountsAsEnded) {
  TempDir dir;
  const update::UpdatePaths paths(dir.Path());
  std::ofstream(paths.program) << "old program";
  fs::copy_file(STAND_IN, paths.download);
  const fs::path report = dir / "started.txt";
  ::setenv("EMBERWATCH_STAND_IN_REPORT", report.c_str(), 1);
  const pid_t zombie = fork();
  if (zombie == 0) {
    // Skips the exit handlers and stream buffers that the child copied from the test process.
    _exit(0);
  }
  ASSERT_GT(zombie, 0);
  const fs::path stat = "/proc/" + std::to_string(zombie) + "/stat";
  // Before state Z the child might still be running, and the script would meet an ordinary
  // program.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(stat).find(") Z ") != std::string::npos; })) << ReadFile(stat);

  std::string error;
  ASSERT_TRUE(update::WriteReplaceScript(paths, zombie, error)) << error;
  // Kept and asserted only after waitpid, so that a failure does not leave the zombie behind.
  const bool isReplaced = WaitFor([&] { return fs::exists(report) && !fs::exists(paths.script); }, 10s);
  ::unsetenv("EMBERWATCH_STAND_IN_REPORT");
  waitpid(zombie, nullptr, 0);
  ASSERT_TRUE(isReplaced);
  EXPECT_EQ(ReadFile(paths.program), ReadFile(STAND_IN));
}

}  // namespace
