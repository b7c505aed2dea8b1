#include "TextConversion.h"

#include <climits>
#include <cwchar>

namespace os {

namespace {
constexpr wchar_t kReplacementCharacter = L'\uFFFD';
}

std::wstring AnsiToWide(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::mbstate_t state{};
  std::size_t pos = 0;
  while (pos < text.size()) {
    wchar_t ch = 0;
    const std::size_t used = std::mbrtowc(&ch, text.data() + pos, text.size() - pos, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      // Invalid or truncated sequence: replace one byte and start afresh.
      wide.push_back(kReplacementCharacter);
      state = std::mbstate_t{};
      ++pos;
    } else if (used == 0) {  // an embedded NUL byte
      wide.push_back(L'\0');
      ++pos;
    } else {
      wide.push_back(ch);
      pos += used;
    }
  }
  return wide;
}

std::string WideToAnsi(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (const wchar_t ch : text) {
    const std::size_t written = std::wcrtomb(buffer, ch, &state);
    if (written == static_cast<std::size_t>(-1)) {
      bytes.push_back('?');
      state = std::mbstate_t{};
    } else {
      bytes.append(buffer, written);
    }
  }
  return bytes;
}

}  // namespace os
