// The version check and the update as a user meets them: the whole program
// against a home host that publishes a version and a download host that
// serves a signed build of a stand-in program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CodeSignature.h"
#include "PrivateMounts.h"
#include "ProgramHarness.h"
#include "ReadFile.h"
#include "SignedImage.h"
#include "StandInReport.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "TestPublisher.h"
#include "UnresolvableHost.h"
#include "WaitFor.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TestHttpServer;
using testing_support::TestPublisher;
using testing_support::WaitFor;

using testing_support::ReadFile;

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Where the update dialog's buttons are, from its client area's corner: the
// frame's 17-pixel border, then the caption, or the content's own margin.
constexpr os::POINT kCloseButton{17 + 865 + 8, 17 + 8 + 8};
constexpr os::POINT kCancelButton{922 / 2, 17 + 34 + 17 + 66 + 16};
constexpr int kErrorTextTop = 17 + 34 + 17 + 44;
constexpr const char* kGameGeometry = "800x500+200+150";

class UpdateTest : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so a transfer still held open by
  // CancelDuringADownloadEndsTheProgram can finish before the download server goes down.
  ~UpdateTest() override { releaseDownload_ = true; }

  void SetUp() override {
    ASSERT_TRUE(harness_.IsReady());
    std::string error;
    const auto signature = os::SignImage(ReadFile(STAND_IN), publisher_.KeyPem(), publisher_.CertificatePem(), error);
    ASSERT_TRUE(signature) << error;
    signedStandIn_ = os::AppendSignature(ReadFile(STAND_IN), *signature);
  }

  // Starts the program against the test's hosts, publishing `version`.
  ProgramHarness::Child& Start(const std::string& version, std::vector<std::string> settings = {}) {
    // The path has to be spelled as the program requests it; SameVersionStartsWithoutTheDialog
    // counts that request.
    home_.Answer("/verison.html", 200, version);
    StartServers();
    // The defaults go in front of the caller's settings. Only publisher_'s certificate is named as
    // trusted, which is what makes a signature by stranger_ a wrong one.
    settings.insert(settings.begin(), {"EMBERWATCH_HOME_HOST=" + home_.Host(),
                                       "EMBERWATCH_DOWNLOAD_HOST=" + downloads_.Host(),
                                       "EMBERWATCH_UPDATE_TRUST=" + publisher_.CertificatePem().string(),
                                       "EMBERWATCH_STAND_IN_REPORT=" + (temp_ / "started.txt").string()});
    return harness_.StartProgram(settings);
  }

  // Tests that start the program several times come through here each time, and serving_ keeps the
  // servers from being started twice.
  void StartServers() {
    if (!serving_) {
      home_.Start();
      downloads_.Start();
      serving_ = true;
    }
  }

  // Once the dialog has painted there: a window cut to what it draws takes
  // no click before. Its place is read at each look, since a dialog being
  // placed may still move.
  bool Click(os::POINT offset) {
    const os::HWND dialog = harness_.UpdateDialog();
    os::POINT point{};
    return WaitFor([&] {
             const os::RECT client = harness_.ClientArea(dialog);
             point = {client.left + offset.x, client.top + offset.y};
             return harness_.TakesClicksAt(dialog, point);
           }) &&
           harness_.Click(point);
  }

  // Whether the dialog shows its error text (orange #ca5100) below the bar.
  bool ShowsError() {
    const os::HWND dialog = harness_.UpdateDialog();
    const os::RECT client = harness_.ClientArea(dialog);
    const int top = client.top + kErrorTextTop;
    const auto picture = harness_.CaptureContents(dialog, {client.left, top, client.right, top + 20});
    // One matching pixel is enough, and an empty picture gives false. #ca5100 has red 0xca, green
    // 0x51 and blue 0x00, all inside the limits below; the slack also admits somewhat different
    // shades, such as blended letter edges.
    return std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t pixel) {
      const int red = static_cast<int>(pixel >> 16);
      const int green = static_cast<int>((pixel >> 8) & 0xff);
      return red > 0xa0 && green > 0x30 && green < 0x70 && (pixel & 0xff) < 0x30;
    });
  }

  // For people to look at; the test does not depend on it.
  void SaveScreenshot(const std::string& name) {
    std::error_code ignored;
    // With the error code passed in, a folder that cannot be made does not throw.
    fs::create_directories(SCREENSHOT_DIR, ignored);
    const os::HWND dialog = harness_.UpdateDialog();
    ProgramHarness::SavePng(harness_.CaptureContents(dialog, harness_.ClientArea(dialog)), fs::path(SCREENSHOT_DIR) / name);
  }

  // Start-up went past the version check: the settings dialog is made after it.
  bool StartUpWentOn() { return WaitFor([this] { return harness_.SettingsDialog() != 0; }, 20s); }

  bool IsShown(os::HWND hwnd) { return hwnd != 0 && harness_.Windows().IsWindowVisible(hwnd); }
  bool BarShows(std::chrono::milliseconds deadline = 20s) {
    return WaitFor([this] { return IsShown(harness_.Bar()); }, deadline);
  }

  // Serves the update as a transfer that stays open until the test ends,
  // each call of `provide` writing what it likes.
  void ServeHeldDownload(std::function<bool(httplib::DataSink&)> provide) {
    downloads_.Server().Get("/Tools/emberwatch", [this, provide](const httplib::Request&, httplib::Response& response) {
      ++heldDownloads_;
      response.set_chunked_content_provider("application/octet-stream", [this, provide](std::size_t, httplib::DataSink& sink) {
        if (releaseDownload_) {
          sink.done();
          return true;
        }
        return provide(sink);
      });
    });
  }

  // Starts the program over a game, publishing another version; whether the
  // update dialog comes and shows a failure within `deadline`.
  bool UpdateFailsOverTheGame(ProgramHarness::Child*& program, std::chrono::milliseconds deadline) {
    if (harness_.StartGame(kGameGeometry) == 0) {
      return false;
    }
    program = &Start("1.4");
    return WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s) && WaitFor([this] { return ShowsError(); }, deadline);
  }

  // Closes the dialog that shows a failure: the player is back on the bar
  // over the game, with the program still running.
  void ExpectCloseGoesOnToTheBar(ProgramHarness::Child& program) {
    ASSERT_TRUE(Click(kCloseButton));
    EXPECT_TRUE(WaitFor([this] { return harness_.UpdateDialog() == 0; }, 20s)) << program.Output();
    EXPECT_TRUE(BarShows()) << program.Output();
    EXPECT_EQ(program.WaitForExit(1s), -1) << program.Output();
  }

  fs::path Program() const { return harness_.ProgramFolder() / "emberwatch"; }
  fs::path Script() const { return harness_.ProgramFolder() / "delete.sh"; }
  fs::path Download() const { return harness_.ProgramFolder() / "emberwatch.tmp"; }

  ProgramHarness harness_;
  testing_support::TempDir temp_;
  TestPublisher publisher_{temp_.Path(), "ember", "Ember Works", "Emberwatch"};
  TestPublisher stranger_{temp_.Path(), "stranger", "Other Games", "Emberwatch"};
  std::string signedStandIn_;
  TestHttpServer home_;
  TestHttpServer downloads_;
  TestHttpServer portal_;
  bool serving_ = false;
  std::atomic<bool> releaseDownload_ = false;
  std::atomic<int> heldDownloads_ = 0;
};

// Whitespace around the text is no part of the version: most text files end
// in a line break.
TEST_F(UpdateTest, SameVersionStartsWithoutTheDialog) {
  StartServers();
  for (const std::string version : {"1.3", "1.3\n", " 1.3\r\n"}) {
    ProgramHarness::Child& program = Start(version);
    ASSERT_TRUE(StartUpWentOn()) << program.Output();
    EXPECT_TRUE(WaitFor([&] { return home_.RequestCount("/verison.html") > 0; }));
    EXPECT_FALSE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 2s)) << version;
    EXPECT_EQ(program.Output().find("version check skipped"), std::string::npos) << "the check read it as ours";
    EXPECT_EQ(downloads_.RequestCount("/Tools/emberwatch"), 0);
    program.Stop();
    ASSERT_TRUE(WaitFor([this] { return harness_.SettingsDialog() == 0; }, 20s));
  }
  EXPECT_EQ(home_.RequestCount("/verison.html"), 3);
}

// Closing the dialog while the download runs ends the program: the player
// chose not to update. An older version is an update too (a rollback).
TEST_F(UpdateTest, AnotherVersionOpensTheDialogAndClosingItDuringTheDownloadEndsTheProgram) {
  ServeHeldDownload([](httplib::DataSink& sink) {
    std::this_thread::sleep_for(5ms);  // the server holds the transfer open
    return sink.is_writable();
  });
  for (const std::string version : {"1.4", "1.2\n"}) {
    const int downloads = heldDownloads_;
    ProgramHarness::Child& program = Start(version);
    ASSERT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s)) << version << program.Output();
    ASSERT_TRUE(WaitFor([&] { return heldDownloads_ > downloads; }, 20s)) << version;
    ASSERT_TRUE(Click(kCloseButton));
    EXPECT_EQ(program.WaitForExit(20s), 0) << version;
    EXPECT_EQ(ReadFile(Program()).substr(0, 4), "\x7f" "ELF") << "the program stays";
  }
}

TEST_F(UpdateTest, AVersionPageThatCannotBeFetchedLetsStartUpGoOn) {
  const std::vector<std::vector<std::string>> hosts = {
      {},  // the home host answers 404
      {"EMBERWATCH_HOME_HOST=" + testing_support::kUnresolvableHost},
      {"EMBERWATCH_HOME_HOST=" + portal_.Host()},  // a captive portal's page
  };
  home_.Answer("/other", 200, "");
  portal_.Answer("/verison.html", 200, "<html><body>Sign in to the hotel Wi-Fi</body></html>");
  portal_.Start();
  StartServers();
  for (const auto& host : hosts) {
    std::vector<std::string> settings = {"EMBERWATCH_HOME_HOST=" + home_.Host()};
    settings.insert(settings.end(), host.begin(), host.end());
    ProgramHarness::Child& program = harness_.StartProgram(settings);
    ASSERT_TRUE(StartUpWentOn()) << program.Output();
    ASSERT_TRUE(WaitFor([&] { return Occurrences(program.Output(), "version check skipped") > 0; }, 20s)) << program.Output();
    EXPECT_EQ(harness_.UpdateDialog(), 0u);
    EXPECT_EQ(Occurrences(program.Output(), "version check skipped"), 1u) << program.Output();
    program.Stop();
    ASSERT_TRUE(WaitFor([this] { return harness_.SettingsDialog() == 0; }, 20s));
  }
}

TEST_F(UpdateTest, ASignedUpdateReplacesTheProgramAndStartsIt) {
  // The answer must be in place before the start, since the download begins without a click.
  downloads_.Answer("/Tools/emberwatch", 200, signedStandIn_);
  ProgramHarness::Child& program = Start("1.4");
  EXPECT_EQ(program.WaitForExit(30s), 0) << program.Output();
  const fs::path report = temp_ / "started.txt";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(report) == testing_support::ExpectedStandInReport(harness_.ProgramFolder()); }, 20s))
      << ReadFile(report) << program.Output();
  // The script may outlive the moment the report appears, so its removal is waited for.
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Script()); }));
  EXPECT_EQ(ReadFile(Program()), signedStandIn_);
  EXPECT_FALSE(fs::exists(Download()));
}

// Each refused file is deleted and leaves the program and no script behind;
// the dialog stays with the reason until closed, and then the player goes on.
TEST_F(UpdateTest, RefusedUpdatesLeaveTheProgramAsItIs) {
  const std::string image = ReadFile(STAND_IN);
  std::string error;
  const auto strangerSignature = os::SignImage(image, stranger_.KeyPem(), stranger_.CertificatePem(), error);
  ASSERT_TRUE(strangerSignature) << error;
  std::string flipped = signedStandIn_;
  flipped[image.size() / 2] = static_cast<char>(flipped[image.size() / 2] ^ 0x01);
  std::string longTrailer = signedStandIn_;
  longTrailer[longTrailer.size() - 28 - 3] = '\x7f';
  const std::string script = "#!/bin/sh\necho 1.4\n";
  const auto scriptSignature = os::SignImage(script, publisher_.KeyPem(), publisher_.CertificatePem(), error);
  ASSERT_TRUE(scriptSignature) << error;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unsigned", image},
      {"signed by another publisher", os::AppendSignature(image, *strangerSignature)},
      {"one byte of the executable flipped", flipped},
      {"truncated", signedStandIn_.substr(0, signedStandIn_.size() / 2)},
      {"trailer claims more than the file", longTrailer},
      {"not an executable", os::AppendSignature(script, *scriptSignature)},
  };
  const std::string program = ReadFile(Program());
  for (const auto& [name, bytes] : cases) {
    ASSERT_FALSE(fs::exists(Download())) << name;
    downloads_.Answer("/Tools/emberwatch", 200, bytes);
    ProgramHarness::Child& child = Start("1.4");
    ASSERT_TRUE(WaitFor([&] { return child.Output().find("update refused") != std::string::npos; }, 20s))
        << name << child.Output();
    EXPECT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; })) << name;
    EXPECT_FALSE(fs::exists(Download())) << name;
    EXPECT_FALSE(fs::exists(Script())) << name;
    EXPECT_EQ(ReadFile(Program()), program) << name;
    ASSERT_TRUE(Click(kCloseButton));
    EXPECT_TRUE(WaitFor([this] { return harness_.UpdateDialog() == 0; }, 20s)) << name;
    EXPECT_EQ(child.WaitForExit(1s), -1) << name << ": the program goes on";
    child.Stop();
    ASSERT_TRUE(WaitFor([this] { return harness_.SettingsDialog() == 0; }, 20s));
  }
}

// A download host that fails keeps nobody from the bar: Retry tries again,
// and closing the dialog goes on to the bar.
TEST_F(UpdateTest, RetryDownloadsAgainAndClosingAfterAFailureGoesOnToTheBar) {
  downloads_.Answer("/Tools/emberwatch", 404, "");
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ProgramHarness::Child& program = Start("1.4");
  ASSERT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s)) << program.Output();
  for (int request = 1; request <= 3; ++request) {
    ASSERT_TRUE(WaitFor([&] { return downloads_.RequestCount("/Tools/emberwatch") == request; }, 20s)) << request;
    ASSERT_TRUE(WaitFor([this] { return ShowsError(); }, 20s)) << request;
    if (request == 1) {
      SaveScreenshot("update-dialog-error.png");
    }
    if (request < 3) {
      ASSERT_TRUE(Click(kCancelButton));  // "重试" after a failure
    }
  }
  EXPECT_EQ(Occurrences(program.Output(), "下载失败，错误代码：404"), 3u) << program.Output();
  ExpectCloseGoesOnToTheBar(program);
  EXPECT_EQ(downloads_.RequestCount("/Tools/emberwatch"), 3) << "no download without the player";
}

// A trickle of a few bytes a second is no progress: after 30 seconds the
// dialog says the download stalled, and closing it goes on to the bar.
TEST_F(UpdateTest, AStalledDownloadFailsWithItsOwnMessage) {
  ServeHeldDownload([](httplib::DataSink& sink) {
    std::this_thread::sleep_for(500ms);  // one byte per half second, as a dying link brings
    return sink.write("x", 1);
  });
  ProgramHarness::Child* program = nullptr;
  ASSERT_TRUE(UpdateFailsOverTheGame(program, 60s)) << harness_.ProgramOutput();
  EXPECT_NE(program->Output().find("下载停滞：30秒内几乎没有收到数据"), std::string::npos) << program->Output();
  ExpectCloseGoesOnToTheBar(*program);
  EXPECT_FALSE(fs::exists(Download()));
}

TEST_F(UpdateTest, CancelDuringADownloadEndsTheProgram) {
  ServeHeldDownload([](httplib::DataSink& sink) {
    std::this_thread::sleep_for(5ms);  // the server holds the transfer open
    return sink.is_writable();
  });
  ProgramHarness::Child& program = Start("1.4");
  ASSERT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s)) << program.Output();
  ASSERT_TRUE(Click(kCancelButton));
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

// A download that is the running build itself is never installed: it would
// start the same program, which would find the same page and download it
// again, for ever.
TEST_F(UpdateTest, TheRunningBuildIsNeverInstalledAgain) {
  std::string error;
  const std::string program = ReadFile(Program());
  const auto signature = os::SignImage(program, publisher_.KeyPem(), publisher_.CertificatePem(), error);
  ASSERT_TRUE(signature) << error;
  const std::string signedProgram = os::AppendSignature(program, *signature);
  for (const std::string& running : {program, signedProgram}) {
    std::ofstream(Program(), std::ios::binary | std::ios::trunc) << running;
    downloads_.Answer("/Tools/emberwatch", 200, signedProgram);
    const int downloads = downloads_.RequestCount("/Tools/emberwatch");
    ProgramHarness::Child& child = Start("1.4");
    ASSERT_TRUE(WaitFor([&] { return child.Output().find("update skipped") != std::string::npos; }, 30s)) << child.Output();
    ASSERT_TRUE(StartUpWentOn());
    EXPECT_TRUE(WaitFor([this] { return harness_.UpdateDialog() == 0; }, 20s));
    EXPECT_EQ(child.WaitForExit(2s), -1) << "the program goes on";
    EXPECT_EQ(downloads_.RequestCount("/Tools/emberwatch"), downloads + 1);
    EXPECT_EQ(ReadFile(Program()), running);
    EXPECT_FALSE(fs::exists(Download()));
    EXPECT_FALSE(fs::exists(Script()));
    child.Stop();
    ASSERT_TRUE(WaitFor([this] { return harness_.SettingsDialog() == 0; }, 20s));
  }
}

// A program the player cannot replace (a system-wide or packaged install)
// gets its updates from the package manager: no dialog, no download.
TEST_F(UpdateTest, AReadOnlyProgramFolderLeavesUpdatesToThePackageManager) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount the program folder read-only";
  }
  testing_support::PrivateMounts mounts;
  ASSERT_TRUE(mounts.MakeReadOnly(harness_.ProgramFolder())) << mounts.Error();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ProgramHarness::Child& program = Start("1.4");
  ASSERT_TRUE(BarShows()) << program.Output();
  ASSERT_TRUE(WaitFor([&] { return program.Output().find("package manager") != std::string::npos; }, 20s))
      << program.Output();
  EXPECT_FALSE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 2s));
  EXPECT_EQ(Occurrences(program.Output(), "updates of this install come from the package manager"), 1u) << program.Output();
  EXPECT_EQ(downloads_.RequestCount("/Tools/emberwatch"), 0);
}

// Links planted where the update writes its files: what they point to stays
// as it was, and the update still goes through.
TEST_F(UpdateTest, LinksInTheProgramFolderAreNeverWrittenThrough) {
  const fs::path playerScript = temp_ / "player-notes.txt";
  const fs::path playerDownload = temp_ / "player-save.dat";
  std::ofstream(playerScript) << "notes";
  std::ofstream(playerDownload) << "save";
  fs::create_symlink(playerScript, Script());
  fs::create_symlink(playerDownload, Download());
  downloads_.Answer("/Tools/emberwatch", 200, signedStandIn_);
  ProgramHarness::Child& program = Start("1.4");
  EXPECT_EQ(program.WaitForExit(30s), 0) << program.Output();
  const fs::path report = temp_ / "started.txt";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 20s)) << program.Output();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Script()) && !fs::is_symlink(Script()); }));
  EXPECT_EQ(ReadFile(playerScript), "notes");
  EXPECT_EQ(ReadFile(playerDownload), "save");
  EXPECT_EQ(ReadFile(Program()), signedStandIn_);
}

// A real full disk: the program folder on a tmpfs with room for the program
// and little more. The player is told the disk is full, and no partial file
// is left to keep it full.
TEST_F(UpdateTest, AFullDiskSaysSoAndLeavesNoPartialFile) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  }
  const std::string executable = ReadFile(Program());
  testing_support::PrivateMounts mounts;
  ASSERT_TRUE(mounts.MountTmpfs(harness_.ProgramFolder(), executable.size() + (1u << 20))) << mounts.Error();
  std::ofstream(Program(), std::ios::binary) << executable;
  fs::permissions(Program(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  downloads_.Answer("/Tools/emberwatch", 200, std::string(4u << 20, 'x'));
  ProgramHarness::Child* program = nullptr;
  ASSERT_TRUE(UpdateFailsOverTheGame(program, 20s)) << harness_.ProgramOutput();
  EXPECT_NE(program->Output().find("磁盘空间不足"), std::string::npos) << program->Output();
  EXPECT_EQ(program->Output().find("权限"), std::string::npos) << program->Output();
  EXPECT_FALSE(fs::exists(Download()));
  ExpectCloseGoesOnToTheBar(*program);
}

// The version check waits for its page beside the bar, not before it.
TEST_F(UpdateTest, AStallingVersionPageDoesNotHoldTheBarBack) {
  std::atomic<bool> isAsked = false;
  home_.Server().Get("/verison.html", [&](const httplib::Request&, httplib::Response& response) {
    isAsked = true;
    WaitFor([this] { return releaseDownload_.load(); }, 60s);
    response.set_content("1.3", "text/plain");
  });
  StartServers();
  const os::HWND game = harness_.StartGame(kGameGeometry);
  ASSERT_NE(game, 0u);
  ProgramHarness::Child& program = harness_.StartProgram({"EMBERWATCH_HOME_HOST=" + home_.Host()});
  ASSERT_TRUE(WaitFor([&] { return isAsked.load(); }, 20s)) << program.Output();
  // The page answers only when the test ends.
  EXPECT_TRUE(BarShows()) << program.Output();
  EXPECT_TRUE(IsShown(harness_.MainWindow()));
}

}  // namespace
}  // namespace app
