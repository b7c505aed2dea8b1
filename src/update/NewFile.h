#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace update {

// Writes `bytes` as a file made new at `path`, in a folder only the player
// writes: whatever has that name (a stale file, a link) is unlinked first,
// never followed, and the file is created exclusively with `mode`, flushed
// to the disk and closed. On failure nothing is left at `path` and the
// result is the errno of the step that failed (ENOSPC for a full disk);
// 0 when written. Any thread.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace update
