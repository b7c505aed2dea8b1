#pragma once

#include <cstdint>
#include <string>

namespace data {

// How a left time reads: "00:00:00" once due (or below), otherwise hours
// (not capped at 24), minutes and seconds of whole seconds as "HH:MM:SS".
std::wstring FormatCountdown(std::int64_t leftTimeMs);

}  // namespace data
