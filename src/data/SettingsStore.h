#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "LocalLog.h"
#include "WatchedEvents.h"

namespace data {

// The user's choices in section "emberwatch" of config.ini: read once by
// Load, served from memory, every change written through at once. The
// player's altar marks are read from the file every time. UI thread only.
class SettingsStore {
 public:
  // A save that fails is written to `log` (may be null; must outlive the store).
  explicit SettingsStore(const LocalLog* log = nullptr) : log_(log) {}

  // Sets the file, removes what killed writes left beside it, and reads the
  // six numeric settings and the hotkey from it; the opacity is held to the 10..100
  // percent and the scale to the kLowestScale..kHighestScale the settings offer.
  void Load(std::filesystem::path file);

  std::int32_t GetAlpha() const { return alpha_; }
  // An event's watch switch; nonzero means watched.
  std::int32_t GetWatchOption(WatchedEvent event) const { return watchOptions_[IndexOf(event)]; }

  // Each setter writes the file first, then memory; a failed write still
  // changes the value for the rest of the run.
  void SetAlpha(std::int32_t percent) { Write(L"alpha", percent, alpha_); }
  void SetWatchOption(WatchedEvent event, std::int32_t on);

  // Minutes before a watched event's start that it is reminded: 0 (off),
  // 1, 5 or 10; any other stored value reads as the default, 5.
  std::int32_t GetRemindMinutes() const { return remindMinutes_; }
  // The player's own scale of the program's windows, in percent (100 at
  // first), multiplied with the desktop's; values beyond the range are held to it.
  static constexpr std::int32_t kLowestScale = 60;
  static constexpr std::int32_t kHighestScale = 200;
  std::int32_t GetScale() const { return scale_; }
  void SetScale(std::int32_t percent);
  void SetRemindMinutes(std::int32_t minutes) { Write(L"remind_minutes", minutes, remindMinutes_); }
  // The global hotkey that brings the soonest event's page up over the
  // game, as desktops name keys ("Ctrl+Shift+E", the default); empty
  // turns it off. Read by Load only: a change takes effect at the next start.
  static constexpr const wchar_t* kDefaultHotkey = L"Ctrl+Shift+E";
  const std::wstring& GetHotkey() const { return hotkey_; }

  // The player's marks are a page's text of at most this many bytes (in the
  // process locale), read back whole.
  static constexpr std::size_t kMaxUserPositionBytes = 64 * 1024;
  std::wstring GetUserPositionData() const;
  // Line breaks become spaces: a page's text must never add lines to the
  // file. False when the file could not take the text (nothing changed).
  bool SetUserPositionData(std::wstring text);

 private:
  void Write(std::wstring_view key, std::int32_t value, std::int32_t& member);
  bool Save(std::wstring_view key, const std::wstring& value) const;

  const LocalLog* log_;
  std::filesystem::path file_;
  std::int32_t alpha_ = 0;
  std::array<std::int32_t, kWatchedEventCount> watchOptions_{};
  std::int32_t remindMinutes_ = 0;
  std::int32_t scale_ = 0;
  std::wstring hotkey_;
};

}  // namespace data
