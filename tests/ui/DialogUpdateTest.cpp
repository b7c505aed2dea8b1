// The update dialog in this process, on the program's own resources, against
// a download host of the test's: what it shows while downloading, after a
// failure and after Retry. No update passes here (no publisher is trusted),
// so the process never ends.
#include "DialogUpdate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "ModulePath.h"
#include "ProgramControls.h"
#include "ProgramResources.h"
#include "TestHttpServer.h"
#include "ToolkitEnvironment.h"
#include "WindowApi.h"

namespace ui {
namespace {

using testing_support::TestHttpServer;
using testing_support::ToolkitEnvironment;
using namespace std::chrono_literals;

constexpr std::size_t kBodyBytes = 1u << 20;

class DialogUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    environment_ = new ToolkitEnvironment(toolkit::ProgramResources(), controls::RegisterProgramControls);
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }
  void TearDown() override {
    release_ = true;
    dialog_.reset();
    unsetenv("EMBERWATCH_DOWNLOAD_HOST");
    unsetenv("EMBERWATCH_UPDATE_TRUST");
  }

  // Serves the update as half of a body of kBodyBytes (with its length, or
  // without one when `chunked`) that is held until release_.
  void ServeHeldDownload(bool chunked) {
    server_.Server().Get("/Tools/emberwatch", [this, chunked](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      auto provide = [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset < kBodyBytes / 2) {
          const std::string half(kBodyBytes / 2, 'x');
          return sink.write(half.data(), half.size());
        }
        if (!release_) {
          std::this_thread::sleep_for(2ms);  // the server holds the transfer open
          return sink.is_writable();
        }
        const std::string rest(kBodyBytes - offset, 'x');
        return sink.write(rest.data(), rest.size());
      };
      if (chunked) {
        response.set_chunked_content_provider("application/octet-stream", [provide](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= kBodyBytes) {
            sink.done();
            return true;
          }
          return provide(offset, sink);
        });
      } else {
        response.set_content_provider(kBodyBytes, "application/octet-stream",
                                      [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        return provide(offset, sink);
                                      });
      }
    });
  }

  void Open() {
    server_.Start();
    setenv("EMBERWATCH_DOWNLOAD_HOST", server_.Host().c_str(), 1);
    unsetenv("EMBERWATCH_UPDATE_TRUST");
    dialog_ = std::make_unique<DialogUpdate>();
    ASSERT_NE(dialog_->Create(0, os::WS_POPUP, 0, 0, 0, 0, 0), 0u);
    os::SendMessage(dialog_->Handle(), os::WM_INITDIALOG, 0, 0);
  }

  toolkit::SWindow& Named(std::string_view name) { return *dialog_->FindChildByName(name); }
  int Progress() { return dialog_->FindChildByName2<toolkit::SProgress>("progress_control")->GetValue(); }
  bool ShowsError() { return Named("error_text").IsVisible() && !Named("error_text").GetWindowText().empty(); }

  static ToolkitEnvironment* environment_;
  TestHttpServer server_;
  std::atomic<bool> release_ = false;
  std::atomic<int> requests_ = 0;
  std::unique_ptr<DialogUpdate> dialog_;
};

ToolkitEnvironment* DialogUpdateTest::environment_ = nullptr;

TEST_F(DialogUpdateTest, AFailedDownloadShowsItsStatusAndRetryDownloadsAgain) {
  server_.Answer("/Tools/emberwatch", 404, "");
  Open();
  for (int request = 1; request <= 2; ++request) {
    ASSERT_TRUE(environment_->PumpUntil([this] { return ShowsError(); })) << request;
    EXPECT_EQ(Named("error_text").GetWindowText(), L"下载失败，错误代码：404");
    EXPECT_EQ(Named("btn_cancel").GetWindowText(), L"重试");
    EXPECT_EQ(Named("progress_value").GetWindowText(), L"进度：0%");
    EXPECT_EQ(server_.RequestCount("/Tools/emberwatch"), request);
    Named("btn_cancel").FireCommand();
    EXPECT_FALSE(Named("error_text").IsVisible());
    EXPECT_EQ(Named("btn_cancel").GetWindowText(), L"取消");
  }
}

TEST_F(DialogUpdateTest, ProgressFollowsTheDownloadAndAnUntrustedFileIsRefusedAndDeleted) {
  ServeHeldDownload(false);
  Open();
  ASSERT_TRUE(environment_->PumpUntil([this] { return Progress() == 50; }));
  EXPECT_EQ(Named("progress_value").GetWindowText(), L"进度：50%");
  EXPECT_FALSE(ShowsError());
  release_ = true;
  ASSERT_TRUE(environment_->PumpUntil([this] { return ShowsError(); }));
  EXPECT_NE(Named("error_text").GetWindowText().find(L"EMBERWATCH_UPDATE_TRUST"), std::wstring::npos);
  EXPECT_EQ(Named("btn_cancel").GetWindowText(), L"重试");
  EXPECT_EQ(Progress(), 0);
  EXPECT_FALSE(std::filesystem::exists(os::ExecutableFolder() / "emberwatch.tmp"));
  EXPECT_FALSE(std::filesystem::exists(os::ExecutableFolder() / "delete.sh"));
}

TEST_F(DialogUpdateTest, ADownloadWithoutALengthShowsNoProgressUntilItEnds) {
  ServeHeldDownload(true);
  Open();
  ASSERT_TRUE(environment_->PumpUntil([this] { return requests_ == 1; }));
  environment_->PumpUntil([] { return false; }, 300ms);  // half the body arrives meanwhile
  EXPECT_EQ(Progress(), 0);
  EXPECT_EQ(Named("progress_value").GetWindowText(), L"进度：0%");
  release_ = true;
  ASSERT_TRUE(environment_->PumpUntil([this] { return ShowsError(); }));
}

}  // namespace
}  // namespace ui
