#include "Countdown.h"

#include <cwchar>

namespace data {

std::wstring FormatCountdown(std::int64_t leftTimeMs) {
  const long long seconds = leftTimeMs <= 0 ? 0 : leftTimeMs / 1000;
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof *text, L"%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace data
