#include "SettingsStore.h"

#include <algorithm>

#include "PrivateProfile.h"
#include "TextConversion.h"

namespace data {

namespace {

constexpr const wchar_t* kSection = L"emberwatch";
constexpr const wchar_t* kUserPositionKey = L"user_position_data";
constexpr const wchar_t* kNoUserPositions = L"{\"coordinate\":[]}";
// One character more than the longest marks, for the end of the text.
constexpr std::size_t kUserPositionBufferSize = SettingsStore::kMaxUserPositionBytes + 1;
constexpr int kDefaultAlpha = 100;
// The opacities the settings offer: a hand-edited file must neither make the
// bar invisible (and so unclickable) nor carry a percent past what the alpha
// text's arithmetic holds.
constexpr int kLowestAlpha = 10;
constexpr int kHighestAlpha = 100;
constexpr int kDefaultSwitch = 1;
constexpr int kDefaultRemindMinutes = 5;
constexpr const wchar_t* kScaleKey = L"scale";
constexpr int kDefaultScale = 100;
// Key names are short: a longer value is no combination of keys.
constexpr std::size_t kHotkeyBufferSize = 64;

int RemindMinutesFrom(int stored) {
  return stored == 0 || stored == 1 || stored == 5 || stored == 10 ? stored : kDefaultRemindMinutes;
}

}  // namespace

void SettingsStore::Load(std::filesystem::path file) {
  file_ = std::move(file);
  os::RemoveLeftoverProfileFiles(file_);
  alpha_ = std::clamp(os::GetPrivateProfileInt(kSection, L"alpha", kDefaultAlpha, file_), kLowestAlpha, kHighestAlpha);
  remindMinutes_ =
      RemindMinutesFrom(os::GetPrivateProfileInt(kSection, L"remind_minutes", kDefaultRemindMinutes, file_));
  scale_ = std::clamp(os::GetPrivateProfileInt(kSection, kScaleKey, kDefaultScale, file_), kLowestScale, kHighestScale);
  hotkey_ = os::GetPrivateProfileString(kSection, L"hotkey", kDefaultHotkey, kHotkeyBufferSize, file_);
  for (const WatchedEventInfo& info : kWatchedEvents) {
    watchOptions_[IndexOf(info.event)] =
        os::GetPrivateProfileInt(kSection, os::AnsiToWide(info.kind), kDefaultSwitch, file_);
  }
}

void SettingsStore::SetWatchOption(WatchedEvent event, std::int32_t on) {
  Write(os::AnsiToWide(InfoOf(event).kind), on, watchOptions_[IndexOf(event)]);
}

void SettingsStore::SetScale(std::int32_t percent) {
  Write(kScaleKey, std::clamp(percent, kLowestScale, kHighestScale), scale_);
}

void SettingsStore::Write(std::wstring_view key, std::int32_t value, std::int32_t& member) {
  Save(key, std::to_wstring(value));
  member = value;
}

bool SettingsStore::Save(std::wstring_view key, const std::wstring& value) const {
  if (os::WritePrivateProfileString(kSection, key, value, file_)) {
    return true;
  }
  if (log_ != nullptr) {
    log_->Write("cannot save " + os::WideToAnsi(key) + " in " + file_.string());
  }
  return false;
}

std::wstring SettingsStore::GetUserPositionData() const {
  return os::GetPrivateProfileString(kSection, kUserPositionKey, kNoUserPositions, kUserPositionBufferSize, file_);
}

bool SettingsStore::SetUserPositionData(std::wstring text) {
  std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
  return Save(kUserPositionKey, text);
}

}  // namespace data
