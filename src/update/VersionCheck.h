#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "HttpRequests.h"
#include "VersionText.h"

namespace update {

// This program's version, compared byte for byte with the published one.
inline constexpr std::string_view kOwnVersion = "1.3";

// The published version: http://<homeHost>/verison.html up to its first
// zero byte, read by ReadVersionText, when the answer has status 200.
// Nothing, with one line in `error`, when there is no answer, another
// status, or a page that names no version. Blocks for the request (bounded
// by the transfer limits, or until `cancel` is set); any thread.
std::optional<std::string> FetchRemoteVersion(const std::string& homeHost, std::string& error,
                                              const net::CancelFlag* cancel = nullptr);

}  // namespace update
