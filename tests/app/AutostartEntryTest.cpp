// The program's entry in the session's start (XDG autostart), on files of
// the test's own.
#include "AutostartEntry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ModulePath.h"
#include "ReadFile.h"
#include "TempDir.h"

namespace app {
namespace {

using testing_support::ReadFile;

constexpr char kInstalled[] =
    "[Desktop Entry]\nType=Application\nName=Emberwatch\nExec=emberwatch\nIcon=emberwatch\nTerminal=false\n";

class AutostartEntryTest : public testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // entry reads it.
  void Install(const std::string& text) const { std::ofstream(installed_) << text; }

  // Members are initialised in this order: the paths need temp_, and entry_ needs both paths.
  testing_support::TempDir temp_;
  const std::filesystem::path file_ = temp_ / "config/autostart/emberwatch.desktop";
  const std::filesystem::path installed_ = temp_ / "emberwatch.desktop";
  const AutostartEntry entry_{file_, installed_};
};

TEST_F(AutostartEntryTest, EnablingWritesTheInstalledEntryAndDisablingRemovesIt) {
  Install(kInstalled);
  EXPECT_FALSE(entry_.IsEnabled());
  // Nothing in the fixture makes config/autostart, so Enable has to create the folders too.
  ASSERT_TRUE(entry_.Enable());
  EXPECT_EQ(ReadFile(file_), kInstalled);
  EXPECT_TRUE(entry_.IsEnabled());
  ASSERT_TRUE(entry_.Enable()) << "enabling again is no failure";
  ASSERT_TRUE(entry_.Disable());
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_FALSE(entry_.IsEnabled());
  EXPECT_TRUE(entry_.Disable()) << "disabling again is no failure";
}

TEST_F(AutostartEntryTest, WithoutAnInstalledEntryItStartsThisExecutable) {
  // The last text has a valid first line but is 16 + 71680 bytes long; it must be turned down like
  // the empty one and the one without a header.
  for (const std::string& installed : {std::string(), std::string("not an entry"),
                                       std::string("[Desktop Entry]\n") + std::string(70 * 1024, '#')}) {
    Install(installed);
    ASSERT_TRUE(entry_.Enable());
    const std::string written = ReadFile(file_);
    EXPECT_TRUE(written.starts_with("[Desktop Entry]\nType=Application\n")) << written;
    // The newlines on both sides make this match a whole Exec line, not the start of a longer one.
    EXPECT_NE(written.find("\nExec=" + AutostartEntry::ExecArgument(os::ExecutablePath().string()) + "\n"),
              std::string::npos)
        << written;
  }
}

TEST_F(AutostartEntryTest, AHiddenEntryIsOff) {
  Install(kInstalled);
  ASSERT_TRUE(entry_.Enable());
  std::ofstream(file_, std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(entry_.IsEnabled());
  // The file still exists here, so Enable has to replace its contents for the Hidden line to go.
  ASSERT_TRUE(entry_.Enable());
  EXPECT_TRUE(entry_.IsEnabled());
}

TEST_F(AutostartEntryTest, AnEntryThatCannotBeWrittenIsAFailure) {
  // A regular file named config blocks the folder even for root, whom permissions would not stop.
  std::ofstream(temp_ / "config") << "a file where the folder would be";
  EXPECT_FALSE(entry_.Enable());
  EXPECT_FALSE(entry_.IsEnabled());
}

TEST(AutostartExecTest, PathsAreQuotedAndEscapedAsTheDesktopEntryFormatReadsThem) {
  // Two layers of escaping add up: quoting puts a backslash before a quote, dollar, backtick or
  // backslash, then each backslash is doubled for the entry's string value. One backslash in the
  // path thus becomes two, then four, and the C++ literal shows eight. A percent sign is doubled
  // instead, as a single one would start a field code.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/emberwatch", "/usr/bin/emberwatch"},
      {"/opt/ember watch/emberwatch", "\"/opt/ember watch/emberwatch\""},
      {"/a\"b", "\"/a\\\\\"b\""},
      {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
      {"/a\\b", "\"/a\\\\\\\\b\""},
      {"/100%", "\"/100%%\""},
  };
  for (const auto& [path, argument] : cases) {
    EXPECT_EQ(AutostartEntry::ExecArgument(path), argument) << path;
  }
}

}  // namespace
}  // namespace app
