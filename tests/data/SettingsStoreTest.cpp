#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ReadFile.h"
#include "TempDir.h"

namespace data {
namespace {

using testing_support::ReadFile;

class SettingsStoreTest : public ::testing::Test {
 protected:
  testing_support::TempDir folder_;
  const std::filesystem::path file_ = folder_ / "config.ini";
  SettingsStore store_;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaults) {
  store_.Load(file_);
  EXPECT_EQ(store_.GetAlpha(), 100);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kHelltide), 1);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kLegion), 1);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kWorldBoss), 1);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kLilith), 1);
  EXPECT_EQ(store_.GetUserPositionData(), L"{\"coordinate\":[]}");
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(SettingsStoreTest, SetterWritesThroughAndServesFromMemory) {
  store_.Load(file_);
  store_.SetWatchOption(WatchedEvent::kLegion, 0);
  store_.SetAlpha(40);
  EXPECT_EQ(ReadFile(file_), "[emberwatch]\nlegion=0\nalpha=40\n");
  std::filesystem::remove(file_);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kLegion), 0);  // not read back from the file
  store_.Load(file_);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kLegion), 1);
}

TEST_F(SettingsStoreTest, EachSwitchIsKeptUnderItsEventsKind) {
  const struct {
    WatchedEvent event;
    const char* key;
  } cases[] = {{WatchedEvent::kHelltide, "helltide"},
               {WatchedEvent::kLegion, "legion"},
               {WatchedEvent::kWorldBoss, "worldboss"},
               {WatchedEvent::kLilith, "lilith"}};
  for (const auto& c : cases) {
    std::filesystem::remove(file_);
    store_.Load(file_);
    store_.SetWatchOption(c.event, 0);
    EXPECT_EQ(ReadFile(file_), std::string("[emberwatch]\n") + c.key + "=0\n");
    std::ofstream(file_) << "[emberwatch]\n" << c.key << "=7\n";
    store_.Load(file_);
    for (const auto& other : cases) {
      EXPECT_EQ(store_.GetWatchOption(other.event), other.event == c.event ? 7 : 1) << c.key << " / " << other.key;
    }
  }
}

TEST_F(SettingsStoreTest, RemindMinutesOfferedOnlyAsTheMenuOffersThem) {
  const struct {
    const char* stored;
    std::int32_t minutes;
  } cases[] = {{nullptr, 5}, {"0", 0}, {"1", 1}, {"5", 5}, {"10", 10}, {"3", 5}, {"-1", 5}, {"2147483647", 5}};
  for (const auto& c : cases) {
    std::ofstream(file_) << "[emberwatch]\n" << (c.stored != nullptr ? std::string("remind_minutes=") + c.stored + "\n" : "");
    store_.Load(file_);
    EXPECT_EQ(store_.GetRemindMinutes(), c.minutes) << (c.stored != nullptr ? c.stored : "(none)");
  }
  store_.SetRemindMinutes(10);
  EXPECT_EQ(ReadFile(file_), "[emberwatch]\nremind_minutes=10\n");
}

TEST_F(SettingsStoreTest, LoadReadsAFileWrittenByHand) {
  std::ofstream(file_) << "[EmberWatch]\r\n Alpha = 30 \r\nhelltide=0\r\n[other]\r\nlegion=0\r\n";
  store_.Load(file_);
  EXPECT_EQ(store_.GetAlpha(), 30);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kHelltide), 0);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kLegion), 1);
}

TEST_F(SettingsStoreTest, OpacityFromTheFileIsHeldToWhatTheSettingsOffer) {
  const struct {
    const char* stored;
    std::int32_t percent;
  } cases[] = {{"2147483647", 100}, {"0", 10}, {"-5", 10}, {"10", 10}, {"100", 100}, {"55", 55}, {"101", 100}, {"9", 10}};
  for (const auto& c : cases) {
    std::ofstream(file_) << "[emberwatch]\nalpha=" << c.stored << "\n";
    store_.Load(file_);
    EXPECT_EQ(store_.GetAlpha(), c.percent) << c.stored;
  }
}

TEST_F(SettingsStoreTest, TheHotkeyIsCtrlShiftEUnlessTheFileNamesAnotherOrNone) {
  const struct {
    const char* file;
    const wchar_t* hotkey;
  } cases[] = {
      {"", L"Ctrl+Shift+E"},
      {"[emberwatch]\nalpha=30\n", L"Ctrl+Shift+E"},
      {"[emberwatch]\nhotkey = Alt+F12 \n", L"Alt+F12"},
      {"[emberwatch]\nhotkey=\n", L""},  // off
  };
  for (const auto& c : cases) {
    std::ofstream(file_) << c.file;
    store_.Load(file_);
    EXPECT_EQ(store_.GetHotkey(), c.hotkey) << c.file;
  }
}

TEST_F(SettingsStoreTest, LoadRemovesWhatKilledWritesLeftBesideTheFile) {
  std::ofstream(file_) << "[emberwatch]\nalpha=30\n";
  std::ofstream(folder_ / "config.ini.tmp-q7Zk2P") << "[emberwatch]\nalp";
  std::ofstream(folder_ / "config.ini.backup") << "[emberwatch]\nalpha=90\n";
  store_.Load(file_);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "config.ini.tmp-q7Zk2P"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "config.ini.backup"));
  EXPECT_EQ(store_.GetAlpha(), 30);
}

TEST_F(SettingsStoreTest, FailedWriteStillChangesTheValueForTheRun) {
  store_.Load(folder_ / "missing-folder" / "config.ini");
  store_.SetWatchOption(WatchedEvent::kWorldBoss, 0);
  EXPECT_EQ(store_.GetWatchOption(WatchedEvent::kWorldBoss), 0);
}

TEST_F(SettingsStoreTest, UserPositionDataRoundTripsAndEmptyIsNotTheDefault) {
  store_.Load(file_);
  store_.SetUserPositionData(L"{\"coordinate\":[[1,2]]}");
  EXPECT_EQ(store_.GetUserPositionData(), L"{\"coordinate\":[[1,2]]}");
  store_.SetUserPositionData(L"");
  EXPECT_EQ(store_.GetUserPositionData(), L"");
}

TEST_F(SettingsStoreTest, UserPositionDataCannotAddLinesToTheFile) {
  store_.Load(file_);
  store_.SetUserPositionData(L"{\"coordinate\":\r\n[]}\n[emberwatch]\nalpha=1");
  EXPECT_EQ(store_.GetUserPositionData(), L"{\"coordinate\":  []} [emberwatch] alpha=1");
  EXPECT_EQ(ReadFile(file_), "[emberwatch]\nuser_position_data={\"coordinate\":  []} [emberwatch] alpha=1\n");
}

}  // namespace
}  // namespace data
