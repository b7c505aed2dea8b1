#include "ModulePath.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TempDir.h"

namespace os {
namespace {

TEST(ModulePathTest, ExecutableFolderHoldsThisTest) {
  EXPECT_EQ(ExecutablePath().filename(), "module_path_test");
  EXPECT_EQ(ExecutableFolder(), ExecutablePath().parent_path());
  EXPECT_TRUE(ExecutableFolder().is_absolute());
}

TEST(ModulePathTest, WritableExecutableFolderKeepsEverything) {
  if (access(ExecutableFolder().c_str(), W_OK) != 0) {
    GTEST_SKIP() << "the build folder is not writable";
  }
  for (const FolderKind kind : {FolderKind::Config, FolderKind::State, FolderKind::Cache}) {
    EXPECT_EQ(WritableFolder(kind), ExecutableFolder());
  }
}

// An installed program whose folder the user cannot write: a child process
// that gives up root to run as "nobody" plays that user.
TEST(ModulePathTest, ReadOnlyExecutableFolderFallsBackToTheXdgFolders) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to play a user who cannot write the build folder";
  }
  testing_support::TempDir home;
  std::filesystem::permissions(home.Path(), std::filesystem::perms::all);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(2);
    }
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", home.Path().c_str(), 1);
    const bool ok = WritableFolder(FolderKind::Config) == home / "config" / "emberwatch" &&
                    WritableFolder(FolderKind::State) == home / ".local/state" / "emberwatch" &&
                    WritableFolder(FolderKind::Cache) == home / ".cache" / "emberwatch" &&
                    std::filesystem::is_directory(home / "config" / "emberwatch");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace os
