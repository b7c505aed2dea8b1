/*
 * Checks what update::WriteNewFile returns and what it leaves on disk. Each test makes a TempDir
 * of its own, puts something in the way of the new file, and then looks at both the result and the
 * folder. A result of 0 means written; the full-disk test expects the plain errno value.
 */
#include "NewFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "PrivateMounts.h"
#include "ReadFile.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

TEST(NewFileTest, WhatHasTheNameGoesAndWhatALinkPointsToStays) {
  TempDir dir;
  const fs::path precious = dir / "precious.txt";
  std::ofstream(precious) << "the player's own";
  const fs::path file = dir / "delete.sh";
  const struct {
    const char* name;
    // Gets both paths, as the link cases need a target as well as the name to occupy.
    void (*plant)(const fs::path& file, const fs::path& precious);
  } cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}},
      {"a stale file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "stale and longer than the new one"; }},
      {"a link to the player's file", [](const fs::path& at, const fs::path& target) { fs::create_symlink(target, at); }},
      {"a link to nowhere", [](const fs::path& at, const fs::path& target) { fs::create_symlink(target.string() + ".gone", at); }},
  };
  for (const auto& [name, plant] : cases) {
    plant(file, precious);
    ASSERT_EQ(update::WriteNewFile(file, "new", 0700), 0) << name;
    EXPECT_FALSE(fs::is_symlink(file)) << name;
    // The stale file is longer than "new", so an overwrite without truncation would show its tail
    // here.
    EXPECT_EQ(ReadFile(file), "new") << name;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_all) << name;
    EXPECT_EQ(ReadFile(precious), "the player's own") << name;
    // Writing through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists(precious.string() + ".gone")) << name;
    // Frees the name for the next case: create_symlink throws when the name is taken.
    fs::remove(file);
  }
}

TEST(NewFileTest, AFolderInTheWayIsAnErrorAndStays) {
  TempDir dir;
  fs::create_directories(dir / "emberwatch.tmp" / "inside");
  // Any nonzero result will do. The folder has content, so a plain rmdir could not clear it
  // either.
  EXPECT_NE(update::WriteNewFile(dir / "emberwatch.tmp", "new", 0755), 0);
  EXPECT_TRUE(fs::is_directory(dir / "emberwatch.tmp" / "inside"));
}

// A real full disk: a tmpfs of 256 KiB that a file of 1 MiB cannot fit.
TEST(NewFileTest, AFullDiskSaysSoAndLeavesNothing) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  }
  TempDir dir;
  testing_support::PrivateMounts mounts;
  ASSERT_TRUE(mounts.MountTmpfs(dir.Path(), 256 << 10)) << mounts.Error();
  EXPECT_EQ(update::WriteNewFile(dir / "emberwatch.tmp", std::string(1 << 20, 'x'), 0755), ENOSPC);
  EXPECT_FALSE(fs::exists(dir / "emberwatch.tmp"));
  // Four bytes fit only if the failed write gave its blocks back.
  EXPECT_EQ(update::WriteNewFile(dir / "small", "fits", 0755), 0) << "the space came back";
}

}  // namespace
