#include "PrivateProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "FileReplacement.h"
#include "ProfileCache.h"
#include "ProfileDocument.h"
#include "ProfileFileLock.h"

namespace os {

namespace {

// A settings file is a few kilobytes; anything near this is not ours.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr mode_t kNewFileMode = 0644;
constexpr std::string_view kUmaskField = "Umask:";  // in /proc/self/status

// Serialises every use of the cache and every read-modify-write in the
// process; ProfileFileLock does the same between processes.
std::mutex profileMutex;
ProfileCache profileCache;

// What open(..., 0644) would give a new file: the process umask applies.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(kUmaskField)) {
      const auto mask = std::strtoul(line.c_str() + kUmaskField.size(), nullptr, 8);
      return kNewFileMode & ~static_cast<mode_t>(mask);
    }
  }
  return kNewFileMode;
}

std::optional<std::wstring> ReadValue(std::wstring_view section, std::wstring_view key,
                                      const std::filesystem::path& file) {
  std::lock_guard lock(profileMutex);
  const ProfileCache::Profile* profile = profileCache.Read(file, kMaxFileBytes);
  if (profile == nullptr) {
    return std::nullopt;
  }
  return profile->document.Find(section, key);
}

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// Leading spaces, an optional sign, then digits up to the first other
// character; no digits give 0 and values beyond int clamp to its range.
int ParseInt(std::wstring_view text) {
  std::size_t pos = text.find_first_not_of(L' ');
  if (pos == std::wstring_view::npos) {
    return 0;
  }
  const bool isNegative = text[pos] == L'-';
  if (text[pos] == L'-' || text[pos] == L'+') {
    ++pos;
  }
  const std::int64_t limit = isNegative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t magnitude = 0;
  for (; pos < text.size() && IsDigit(text[pos]) && magnitude < limit; ++pos) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[pos] - L'0'), limit);
  }
  return static_cast<int>(isNegative ? -magnitude : magnitude);
}

}  // namespace

int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::filesystem::path& file) {
  const std::optional<std::wstring> value = ReadValue(section, key, file);
  return !value || value->empty() ? defaultValue : ParseInt(*value);
}

std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::size_t bufferSize,
                                     const std::filesystem::path& file) {
  if (bufferSize == 0) {
    return {};
  }
  const std::optional<std::wstring> value = ReadValue(section, key, file);
  const std::wstring_view text = value ? std::wstring_view(*value) : defaultValue;
  return std::wstring(text.substr(0, bufferSize - 1));
}

bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::wstring_view value, const std::filesystem::path& file) {
  std::lock_guard lock(profileMutex);
  const ProfileFileLock fileLock(file);
  if (!fileLock.IsHeld()) {
    return false;
  }
  const ProfileCache::Profile* stored = profileCache.Read(file, kMaxFileBytes);
  if (stored == nullptr) {
    return false;
  }
  ProfileDocument document = stored->document;
  const mode_t mode = stored->mode.value_or(NewFileMode());
  if (!document.Set(section, key, value)) {
    return false;
  }
  const std::string text = document.Text();
  profileCache.Forget();
  // Never leave a file that the next read would refuse.
  return text.size() <= kMaxFileBytes && ReplaceFile(file, text, mode);
}

void RemoveLeftoverProfileFiles(const std::filesystem::path& file) {
  std::lock_guard lock(profileMutex);
  // No writer that takes the lock has a temporary file while we hold it.
  const ProfileFileLock fileLock(file);
  if (!fileLock.IsHeld()) {
    return;
  }
  const std::string prefix = file.filename().string() + std::string(kReplacementInfix);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + kReplacementPattern.size() && name.starts_with(prefix) &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }) &&
        entry.is_regular_file(error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace os
