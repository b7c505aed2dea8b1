#include "MainContextImpl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MessageLoop.h"
#include "ModulePath.h"
#include "TempDir.h"

namespace cef {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

void WriteFileOfSize(const fs::path& path, std::uintmax_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

// Runs the test inside a fresh current folder, as the program runs inside its own.
class MainContextImplTest : public ::testing::Test {
 protected:
  MainContextImplTest() : previous_(fs::current_path()) { fs::current_path(folder_.Path()); }
  ~MainContextImplTest() override { fs::current_path(previous_); }

  TempDir folder_;
  fs::path previous_;
};

TEST_F(MainContextImplTest, LogsPastTwoMebibytesAreDeletedAndOthersKept) {
  const struct {
    const char* name;
    std::uintmax_t size;
    bool survives;
  } cases[] = {{"empty.log", 0, true}, {"limit.log", 2097152, true}, {"over.log", 2097153, false}};
  for (const auto& c : cases) {
    WriteFileOfSize(folder_ / c.name, c.size);
    MainContextImpl::TrimLogFile(folder_ / c.name);
    EXPECT_EQ(fs::exists(folder_ / c.name), c.survives) << c.name;
  }
  MainContextImpl::TrimLogFile(folder_ / "missing" / "web.log");  // nothing to do, no failure
  fs::create_directory(folder_ / "folder.log");
  MainContextImpl::TrimLogFile(folder_ / "folder.log");
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.log"));
}

TEST_F(MainContextImplTest, IsTheProcessContextWhileItLives) {
  EXPECT_EQ(MainContext::Get(), nullptr);
  {
    MainContextImpl context;
    EXPECT_EQ(MainContext::Get(), &context);
    EXPECT_EQ(context.StartPageUrl(), "About:blank");
    const std::string working = (fs::current_path() / "").string();
    EXPECT_EQ(context.WorkingFolderPath(), working);
    EXPECT_EQ(context.ConsoleLogFilePath(), working + "log/console.log");
  }
  EXPECT_EQ(MainContext::Get(), nullptr);
}

TEST_F(MainContextImplTest, AFailedStartTrimsTheLogsAndLeavesTheRuntimeOff) {
  os::MessageLoop loop;
  setenv("EMBERWATCH_BROWSER", (folder_ / "no-such-engine").c_str(), 1);
  const fs::path runtimeLog = os::WritableFolder(os::FolderKind::State) / "log" / "web.log";
  WriteFileOfSize(runtimeLog, 2097153);
  WriteFileOfSize(folder_ / "log" / "console.log", 2097153);
  MainContextImpl context;
  EXPECT_FALSE(context.StartRuntime({}, nullptr, nullptr));
  EXPECT_FALSE(context.IsInitialized());
  EXPECT_FALSE(fs::exists(runtimeLog));
  EXPECT_FALSE(fs::exists(folder_ / "log" / "console.log"));
  EXPECT_TRUE(fs::is_directory(folder_ / "log"));
  context.StopRuntime();
  EXPECT_TRUE(context.IsShutDown());
  unsetenv("EMBERWATCH_BROWSER");
}

}  // namespace
}  // namespace cef
