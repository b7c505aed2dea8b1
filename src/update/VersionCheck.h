#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "HttpRequests.h"

namespace update {

// This program's version, compared byte for byte with the published one.
inline constexpr std::string_view kOwnVersion = "1.3";
// Longer page texts are no version.
inline constexpr std::size_t kMaxVersionLength = 32;

// The version a version page names: its text without the whitespace around
// it, when that is groups of digits separated by single dots ("1.3",
// "2.10.1") of at most kMaxVersionLength characters. Nothing for anything
// else (an error page, a captive portal's HTML, an empty page).
std::optional<std::string> ReadVersionText(std::string_view page);

// The published version: http://<homeHost>/verison.html up to its first
// zero byte, read by ReadVersionText, when the answer has status 200.
// Nothing, with one line in `error`, when there is no answer, another
// status, or a page that names no version. Blocks for the request (bounded
// by the transfer limits, or until `cancel` is set); any thread.
std::optional<std::string> FetchRemoteVersion(const std::string& homeHost, std::string& error,
                                              const net::CancelFlag* cancel = nullptr);

}  // namespace update
