// The version check and the update as a user meets them: the whole program
// against a home host that publishes a version and a download host that
// serves a signed build of a stand-in program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CodeSignature.h"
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

class UpdateTest : public ::testing::Test {
 protected:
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
    home_.Answer("/verison.html", 200, version);
    StartServers();
    settings.insert(settings.begin(), {"EMBERWATCH_HOME_HOST=" + home_.Host(),
                                       "EMBERWATCH_DOWNLOAD_HOST=" + downloads_.Host(),
                                       "EMBERWATCH_UPDATE_TRUST=" + publisher_.CertificatePem().string(),
                                       "EMBERWATCH_STAND_IN_REPORT=" + (temp_ / "started.txt").string()});
    return harness_.StartProgram(settings);
  }

  void StartServers() {
    if (!serving_) {
      home_.Start();
      downloads_.Start();
      serving_ = true;
    }
  }

  // Once the dialog has painted there: a window cut to what it draws takes
  // no click before.
  bool Click(os::POINT offset) {
    const os::HWND dialog = harness_.UpdateDialog();
    const os::RECT client = harness_.ClientArea(dialog);
    const os::POINT point{client.left + offset.x, client.top + offset.y};
    return WaitFor([&] { return harness_.TakesClicksAt(dialog, point); }) && harness_.Click(point);
  }

  // Whether the dialog shows its error text (orange #ca5100) below the bar.
  bool ShowsError() {
    const os::HWND dialog = harness_.UpdateDialog();
    const os::RECT client = harness_.ClientArea(dialog);
    const int top = client.top + kErrorTextTop;
    const auto picture = harness_.CaptureContents(dialog, {client.left, top, client.right, top + 20});
    return std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t pixel) {
      const int red = static_cast<int>(pixel >> 16);
      const int green = static_cast<int>((pixel >> 8) & 0xff);
      return red > 0xa0 && green > 0x30 && green < 0x70 && (pixel & 0xff) < 0x30;
    });
  }

  // For people to look at; the test does not depend on it.
  void SaveScreenshot(const std::string& name) {
    std::error_code ignored;
    fs::create_directories(SCREENSHOT_DIR, ignored);
    const os::HWND dialog = harness_.UpdateDialog();
    ProgramHarness::SavePng(harness_.CaptureContents(dialog, harness_.ClientArea(dialog)), fs::path(SCREENSHOT_DIR) / name);
  }

  // Start-up went past the version check: the settings dialog is made after it.
  bool StartUpWentOn() { return WaitFor([this] { return harness_.SettingsDialog() != 0; }, 20s); }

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
  bool serving_ = false;
  std::atomic<bool> releaseDownload_ = false;
};

TEST_F(UpdateTest, SameVersionStartsWithoutTheDialog) {
  Start("1.3");
  ASSERT_TRUE(StartUpWentOn()) << harness_.ProgramOutput();
  EXPECT_EQ(harness_.UpdateDialog(), 0u);
  EXPECT_EQ(home_.RequestCount("/verison.html"), 1);
}

// The texts are compared byte for byte: a line break makes another version.
TEST_F(UpdateTest, AnotherVersionOpensTheDialogAndClosingItEndsTheProgram) {
  for (const std::string version : {"1.4", "1.3\n"}) {
    ProgramHarness::Child& program = Start(version);
    ASSERT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s)) << version << program.Output();
    ASSERT_TRUE(Click(kCloseButton));
    EXPECT_EQ(program.WaitForExit(20s), 0) << version;
    EXPECT_EQ(ReadFile(Program()).substr(0, 4), "\x7f" "ELF") << "the program stays";
  }
}

TEST_F(UpdateTest, AVersionPageThatCannotBeFetchedLetsStartUpGoOn) {
  const std::vector<std::vector<std::string>> hosts = {
      {},  // the home host answers 404
      {"EMBERWATCH_HOME_HOST=" + testing_support::kUnresolvableHost},
  };
  home_.Answer("/other", 200, "");
  StartServers();
  for (const auto& host : hosts) {
    std::vector<std::string> settings = {"EMBERWATCH_HOME_HOST=" + home_.Host()};
    settings.insert(settings.end(), host.begin(), host.end());
    ProgramHarness::Child& program = harness_.StartProgram(settings);
    ASSERT_TRUE(StartUpWentOn()) << program.Output();
    EXPECT_EQ(harness_.UpdateDialog(), 0u);
    EXPECT_EQ(Occurrences(program.Output(), "version check skipped"), 1u) << program.Output();
    program.Stop();
    ASSERT_TRUE(WaitFor([this] { return harness_.SettingsDialog() == 0; }, 20s));
  }
}

TEST_F(UpdateTest, ASignedUpdateReplacesTheProgramAndStartsIt) {
  downloads_.Answer("/Tools/emberwatch", 200, signedStandIn_);
  ProgramHarness::Child& program = Start("1.4");
  EXPECT_EQ(program.WaitForExit(30s), 0) << program.Output();
  const fs::path report = temp_ / "started.txt";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(report) == testing_support::ExpectedStandInReport(harness_.ProgramFolder()); }, 20s))
      << ReadFile(report) << program.Output();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Script()); }));
  EXPECT_EQ(ReadFile(Program()), signedStandIn_);
  EXPECT_FALSE(fs::exists(Download()));
}

// Each refused file is deleted and leaves the program and no script behind;
// the dialog stays with the reason until closed.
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
    EXPECT_EQ(child.WaitForExit(20s), 0) << name;
  }
}

TEST_F(UpdateTest, RetryDownloadsAgainAndCancelEndsTheProgram) {
  downloads_.Answer("/Tools/emberwatch", 404, "");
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
  EXPECT_EQ(program.WaitForExit(1s), -1) << "retrying keeps the program";
  ASSERT_TRUE(Click(kCloseButton));
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

TEST_F(UpdateTest, CancelDuringADownloadEndsTheProgram) {
  downloads_.Server().Get("/Tools/emberwatch", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
      if (!releaseDownload_) {
        std::this_thread::sleep_for(5ms);  // the server holds the transfer open
        return sink.is_writable();
      }
      sink.done();
      return true;
    });
  });
  ProgramHarness::Child& program = Start("1.4");
  ASSERT_TRUE(WaitFor([this] { return harness_.UpdateDialog() != 0; }, 20s)) << program.Output();
  ASSERT_TRUE(Click(kCancelButton));
  EXPECT_EQ(program.WaitForExit(20s), 0);
}

}  // namespace
}  // namespace app
