#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// The private-profile ("ini") functions over a settings file.
//
// Format: "[section]" lines and "key=value" lines; section and key names are
// compared without case, and the first matching section and the first
// matching key in it win. Names and values are trimmed of surrounding spaces
// and tabs, and a value enclosed in a pair of matching quotes loses them; a
// line without '=' is a key with an empty value. The file is text in the
// process locale's character set. A missing file, section or key gives the
// caller's default; so does a file that cannot be read or is larger than
// 16 MiB.
//
// The file is read and parsed once and served from memory until it changes
// (another inode, size or modification time). Every function may be called
// from any thread; writes are serialised within the process and, through an
// advisory lock on "<file>.lock", with every other process writing the same
// file, so concurrent writers never lose each other's keys.

// The value read as a decimal integer (optional sign, digits up to the first
// other character; no digits reads as 0); the default when the key is
// missing or its value is empty.
int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::filesystem::path& file);

// The value, or the default, cut to bufferSize - 1 characters as a caller's
// buffer of bufferSize characters would hold it.
std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::size_t bufferSize,
                                     const std::filesystem::path& file);

// Sets key=value in the section, adding the key (at the end of the section)
// or the section (at the end of the file) when missing, and keeps every other
// line as it was. The file is replaced atomically: a crash or a full disk
// leaves either the old or the new file (a killed writer may leave a stray
// "<file>.tmp-XXXXXX" beside it, which RemoveLeftoverProfileFiles removes).
// An existing file keeps its permission bits; a new one gets 0644 less the
// umask. Waits at most 2 s for another process's write. Returns false,
// changing nothing, when the text cannot be stored in the format (a line
// break or NUL anywhere, '=' in the key or a key starting with '[', ']' in
// the section, an empty key or section), the folder is missing, the file
// cannot be read or written or would grow beyond 16 MiB, or another process
// held the lock past the wait.
bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::wstring_view value, const std::filesystem::path& file);

// Deletes the "<file>.tmp-XXXXXX" temporary files that writers killed in the
// middle of a write left beside the file. Safe while other processes write:
// it holds their lock. Any thread; failures are ignored.
void RemoveLeftoverProfileFiles(const std::filesystem::path& file);

}  // namespace os
