#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "LocalLog.h"

namespace data {

// The user's choices in section "emberwatch" of config.ini: read once by
// Load, served from memory, every change written through at once. The
// player's altar marks are read from the file every time. UI thread only.
class SettingsStore {
 public:
  // A save that fails is written to `log` (may be null; must outlive the store).
  explicit SettingsStore(const LocalLog* log = nullptr) : log_(log) {}

  // Sets the file, removes what killed writes left beside it, and reads the
  // five numeric settings from it; the opacity is held to the 10..100
  // percent the settings offer.
  void Load(std::filesystem::path file);

  std::int32_t GetAlpha() const { return alpha_; }
  std::int32_t GetHelltideOption() const { return helltide_; }
  std::int32_t GetLegionOption() const { return legion_; }
  std::int32_t GetWorldBossOption() const { return worldBoss_; }
  std::int32_t GetLilithOption() const { return lilith_; }

  // Each setter writes the file first, then memory; a failed write still
  // changes the value for the rest of the run.
  void SetAlpha(std::int32_t percent) { Write(L"alpha", percent, alpha_); }
  void SetHelltideOption(std::int32_t on) { Write(L"helltide", on, helltide_); }
  void SetLegionOption(std::int32_t on) { Write(L"legion", on, legion_); }
  void SetWorldBossOption(std::int32_t on) { Write(L"worldboss", on, worldBoss_); }
  void SetLilithOption(std::int32_t on) { Write(L"lilith", on, lilith_); }

  std::wstring GetUserPositionData() const;
  // Line breaks become spaces: a page's text must never add lines to the file.
  void SetUserPositionData(std::wstring text);

  const std::filesystem::path& GetPath() const { return file_; }

 private:
  void Write(const wchar_t* key, std::int32_t value, std::int32_t& member);
  void Save(const wchar_t* key, const std::wstring& value) const;

  const LocalLog* log_;
  std::filesystem::path file_;
  std::int32_t alpha_ = 0;
  std::int32_t helltide_ = 0;
  std::int32_t legion_ = 0;
  std::int32_t worldBoss_ = 0;
  std::int32_t lilith_ = 0;
};

}  // namespace data
