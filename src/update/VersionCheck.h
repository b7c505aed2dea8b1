#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// This program's version, compared byte for byte with the published one.
inline constexpr std::string_view kOwnVersion = "1.3";

// The published version: the body of http://<homeHost>/verison.html, up to
// its first zero byte, when the answer has status 200 (nothing is trimmed).
// Nothing, with one line in `error`, when there is no answer or another
// status. Blocks for the request (bounded by the transfer limits); any thread.
std::optional<std::string> FetchRemoteVersion(const std::string& homeHost, std::string& error);

}  // namespace update
