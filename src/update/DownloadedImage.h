#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace update {

// Largest update file read for checking: the download's own cap.
inline constexpr std::uintmax_t kMaxUpdateBytes = 256u << 20;

// Whether the downloaded update `file` may replace the program: a complete
// signed executable for this machine whose signature verifies against the
// publisher certificates in `trustPem` and whose signer is the publisher of
// the running program's own signature in `runningExecutable` (an unsigned
// running program leaves the decision to `trustPem` alone). False with a
// line for the user in `error` otherwise, an empty `trustPem` included.
// Any thread; reads both files whole.
bool VerifyDownloadedImage(const std::filesystem::path& file, const std::filesystem::path& runningExecutable,
                           const std::string& trustPem, std::string& error);

// Whether the downloaded `file` is the build that runs: the same executable
// as `runningExecutable`, each with its signature or without one. Such a
// download is no update, whatever the version page says. Any thread; reads
// both files whole.
bool IsRunningBuild(const std::filesystem::path& file, const std::filesystem::path& runningExecutable);

}  // namespace update
