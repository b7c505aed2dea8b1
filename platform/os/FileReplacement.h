#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace os {

// The temporary file a replacement writes first is "<file>.tmp-" and six
// letters or digits from mkostemp: a name no one gives a backup of their own.
inline constexpr std::string_view kReplacementInfix = ".tmp-";
inline constexpr std::string_view kReplacementPattern = "XXXXXX";

// Writes `text` to a complete temporary file beside `file` (with `mode`),
// syncs it and renames it over `file`, so readers and crashes see either
// the old or the new text. False, with `file` as it was, on any failure.
// Any thread.
bool ReplaceFile(const std::filesystem::path& file, std::string_view text, mode_t mode);

}  // namespace os
