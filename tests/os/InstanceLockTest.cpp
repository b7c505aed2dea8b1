#include "InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"

namespace {

// Exit codes of the second process, which tries the lock once.
constexpr int kTaken = 10;
constexpr int kAlreadyExisted = 11;
constexpr int kFailed = 12;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) {
      previous_ = previous;
    }
    setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (previous_) {
      setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // What another process sees when it asks for the lock.
  static int TryInOtherProcess(const std::string& name) {
    const pid_t child = fork();
    if (child == 0) {
      bool alreadyExisted = false;
      const auto lock = os::InstanceLock::Acquire(name, alreadyExisted);
      _exit(lock ? kTaken : alreadyExisted ? kAlreadyExisted : kFailed);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing_support::TempDir folder_;
  std::optional<std::string> previous_;
};

TEST_F(InstanceLockTest, SecondProcessSeesTheLockUntilItIsReleased) {
  bool alreadyExisted = true;
  auto lock = os::InstanceLock::Acquire("main", alreadyExisted);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(alreadyExisted);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "emberwatch-main.lock"));

  EXPECT_EQ(TryInOtherProcess("main"), kAlreadyExisted);
  EXPECT_EQ(TryInOtherProcess("other"), kTaken);

  lock.reset();
  EXPECT_EQ(TryInOtherProcess("main"), kTaken);
}

TEST_F(InstanceLockTest, SecondAcquireInTheSameProcessSeesItTaken) {
  bool alreadyExisted = false;
  const auto first = os::InstanceLock::Acquire("main", alreadyExisted);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(os::InstanceLock::Acquire("main", alreadyExisted), nullptr);
  EXPECT_TRUE(alreadyExisted);
}

TEST_F(InstanceLockTest, RefusesNamesThatAreNotPlainWords) {
  for (const std::string& name : {std::string(), std::string("a/b"), std::string(".."), std::string("../x"), std::string("a b"), std::string("a.b"), std::string(65, 'a')}) {
    bool alreadyExisted = true;
    EXPECT_EQ(os::InstanceLock::Acquire(name, alreadyExisted), nullptr) << name;
    EXPECT_FALSE(alreadyExisted) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(InstanceLockTest, RefusesALockFileThatIsASymlink) {
  testing_support::TempDir elsewhere;
  std::filesystem::create_symlink(elsewhere / "target", folder_ / "emberwatch-main.lock");
  bool alreadyExisted = true;
  EXPECT_EQ(os::InstanceLock::Acquire("main", alreadyExisted), nullptr);
  EXPECT_FALSE(alreadyExisted);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "target"));
}

TEST_F(InstanceLockTest, FallsBackToAPrivateFolderWithoutRuntimeDirectory) {
  unsetenv("XDG_RUNTIME_DIR");
  bool alreadyExisted = true;
  const auto lock = os::InstanceLock::Acquire("fallback-test", alreadyExisted);
  ASSERT_NE(lock, nullptr);
  const std::filesystem::path folder = "/tmp/emberwatch-" + std::to_string(getuid());
  EXPECT_TRUE(std::filesystem::exists(folder / "emberwatch-fallback-test.lock"));
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(TryInOtherProcess("fallback-test"), kAlreadyExisted);
}

}  // namespace
