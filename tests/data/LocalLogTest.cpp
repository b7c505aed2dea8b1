#include "LocalLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ReadFile.h"
#include "TempDir.h"

namespace data {
namespace {

using testing_support::ReadFile;

// The length of "2026-12-15T20:30:00+08:00 ".
constexpr std::size_t kStampBytes = 26;

class LocalLogTest : public ::testing::Test {
 protected:
  testing_support::TempDir folder_;
  const std::filesystem::path file_ = folder_ / "log" / "emberwatch.log";
};

TEST_F(LocalLogTest, AppendsStampedLinesAndMakesItsFolder) {
  const LocalLog log(file_);
  log.Write("first");
  log.Write("second");
  const std::string text = ReadFile(file_);
  ASSERT_EQ(text.size(), 2 * kStampBytes + std::string("first\nsecond\n").size()) << text;
  EXPECT_EQ(text.substr(kStampBytes, 6), "first\n");
  EXPECT_EQ(text.substr(2 * kStampBytes + 6), "second\n");
  EXPECT_EQ(text[kStampBytes - 1], ' ');
}

TEST_F(LocalLogTest, OutsideTextCannotAddLinesOrFloodTheFile) {
  const LocalLog log(file_);
  log.Write("a\nb\rc\x1b[31md");
  log.Write(std::string(10 * LocalLog::kMaxTextBytes, 'x'));
  const std::string text = ReadFile(file_);
  ASSERT_EQ(text.size(), 2 * kStampBytes + 12 + LocalLog::kMaxTextBytes + 1) << text.substr(0, 200);
  EXPECT_EQ(text.substr(kStampBytes, 12), "a b c [31md\n");
}

TEST_F(LocalLogTest, ALogOverItsLimitStartsAfreshOnlyWhenTheProgramStarts) {
  std::filesystem::create_directories(file_.parent_path());
  std::ofstream(file_) << std::string(LocalLog::kMaxBytes, 'x');
  { const LocalLog keeps(file_); }
  EXPECT_EQ(std::filesystem::file_size(file_), LocalLog::kMaxBytes);

  const LocalLog grows(file_);
  grows.Write("over the limit");
  EXPECT_GT(std::filesystem::file_size(file_), LocalLog::kMaxBytes);
  const LocalLog trims(file_);
  EXPECT_FALSE(std::filesystem::exists(file_));
  trims.Write("fresh");
  EXPECT_EQ(ReadFile(file_).substr(kStampBytes), "fresh\n");
}

// Standard error is no terminal here: only WriteAndPrint shows there, the
// same line the file gets.
TEST_F(LocalLogTest, WriteAndPrintAlsoTellsStandardError) {
  const LocalLog log(file_);
  testing::internal::CaptureStderr();
  log.Write("only in the file");
  log.WriteAndPrint("update failed: 下载失败");
  const std::string printed = testing::internal::GetCapturedStderr();
  const std::string text = ReadFile(file_);
  EXPECT_EQ(printed, "emberwatch: " + text.substr(text.find('\n') + 1));
  EXPECT_NE(printed.find("update failed: 下载失败\n"), std::string::npos) << printed;
}

}  // namespace
}  // namespace data
