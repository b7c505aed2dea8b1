/*
 * Checks whether an install may update itself and what a check against the published version
 * reports. The fixture lays out a program folder and a folder of package lists, which
 * PackagedInstallReason reads to give either nothing or the reason to leave the install alone. The
 * version tests point UpdateCheck at a local HTTP server, once through the blocking Run and once
 * through Start, whose check is destroyed while the server still holds the request.
 */
#include "UpdateCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "PackagedInstall.h"
#include "PrivateMounts.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using Kind = update::UpdateCheck::Result::Kind;

// The members are initialised in the order they are declared, and each path builds on one before
// it: folder_ and lists_ on dir_, paths_ on folder_. SetUp then creates what they name.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder_);
    std::ofstream(paths_.program) << "the program";
    fs::create_directory(lists_);
  }

  // Opening the stream truncates, so a second call for the same package replaces its list.
  void List(const std::string& package, const std::string& lines) { std::ofstream(lists_ / (package + ".list")) << lines; }

  std::optional<std::string> Reason() { return update::PackagedInstallReason(paths_, lists_); }

  TempDir dir_;
  fs::path folder_ = dir_ / "program";
  fs::path lists_ = dir_ / "info";
  update::UpdatePaths paths_{folder_};
};

TEST_F(UpdateCheckTest, AnInstallThatAPackageListsIsLeftToThePackageManager) {
  EXPECT_EQ(Reason(), std::nullopt);
  List("libother", "/.\n/usr\n/usr/lib/libother.so\n");
  // The program's path with an "x" after it: a search for the path as a mere part of a line would
  // match.
  List("emberwatch", "/.\n/usr/bin\n" + paths_.program.string() + "x\n");
  fs::create_directory(lists_ / "not-a-list");
  // Holds the exact path as a whole line, so only the file's ending rules it out.
  std::ofstream(lists_ / "emberwatch.md5sums") << paths_.program.string() << "\n";
  EXPECT_EQ(Reason(), std::nullopt) << "only whole lines of *.list files count";

  List("emberwatch", "/.\n/usr/bin\n" + paths_.program.string() + "\n/usr/share/doc\n");
  ASSERT_TRUE(Reason());
  EXPECT_NE(Reason()->find("belongs to the package emberwatch"), std::string::npos) << *Reason();
}

// Root writes anything but a read-only mount: the folder is one.
TEST_F(UpdateCheckTest, AProgramThePlayerCannotReplaceIsLeftToThePackageManager) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount the folder read-only";
  }
  testing_support::PrivateMounts mounts;
  // Has to follow SetUp, which still writes the program into this folder.
  ASSERT_TRUE(mounts.MakeReadOnly(folder_)) << mounts.Error();
  ASSERT_TRUE(Reason());
  EXPECT_NE(Reason()->find("cannot be replaced"), std::string::npos) << *Reason();
}

TEST_F(UpdateCheckTest, TheCheckTellsWhatThePublishedVersionMeansHere) {
  TestHttpServer home;
  home.Answer("/verison.html", 200, "");
  home.Start();
  // Any version other than the running 1.3 is an update, so the lower 1.2 counts as well. The 503
  // case carries a valid version to show that the status decides first.
  const struct {
    int status;
    const char* page;
    Kind kind;
    const char* version;
  } cases[] = {
      {200, "1.3", Kind::kCurrent, "1.3"},
      {200, "1.3\r\n", Kind::kCurrent, "1.3"},
      {200, "1.4", Kind::kUpdate, "1.4"},
      {200, "1.2\n", Kind::kUpdate, "1.2"},
      {200, "<html>portal</html>", Kind::kFailed, ""},
      {503, "1.4", Kind::kFailed, ""},
  };
  for (const auto& [status, page, kind, version] : cases) {
    home.Answer("/verison.html", status, page);
    const update::UpdateCheck::Result result = update::UpdateCheck::Run(home.Host(), paths_);
    EXPECT_EQ(result.kind, kind) << page;
    EXPECT_EQ(result.version, version) << page;
    // A detail is there exactly when the check failed.
    EXPECT_EQ(result.detail.empty(), kind != Kind::kFailed) << page << ": " << result.detail;
  }
}

TEST_F(UpdateCheckTest, GoingAwayEndsAStalledCheckAtOnce) {
  // Both flags are shared between the server's handler, the thread that ends the check and the
  // test itself.
  std::atomic<bool> release = false;
  std::atomic<bool> isAsked = false;
  TestHttpServer home;
  home.Server().Get("/verison.html", [&](const httplib::Request&, httplib::Response& response) {
    isAsked = true;
    // Holds the answer for longer than the request's own bound, so an early end can come only from
    // the check going away.
    testing_support::WaitFor([&] { return release.load(); }, 60s);
    response.set_content("1.4", "text/plain");
  });
  home.Start();
  auto check = std::make_unique<update::UpdateCheck>();
  check->Start(home.Host(), paths_, 0, [](const update::UpdateCheck::Result&) {});
  std::atomic<bool> isGone = false;
  // On a thread of its own, so that a destructor that blocks fails the expectation below instead
  // of holding up the test.
  std::thread ending([&] {
    // The request has to have reached the server first, or the reset might meet a check that has
    // not begun to wait.
    testing_support::WaitFor([&] { return isAsked.load(); });
    check.reset();
    isGone = true;
  });
  // Well before the request's own 30-second bound.
  EXPECT_TRUE(testing_support::WaitFor([&] { return isGone.load(); }, 10s));
  // Only after the expectation: an answer before it would let the check end by itself. It also
  // lets the handler return.
  release = true;
  ending.join();
}

}  // namespace
