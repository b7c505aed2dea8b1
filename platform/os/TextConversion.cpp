#include "TextConversion.h"

#include <locale.h>

#include <climits>
#include <cwchar>

namespace os {

namespace {

constexpr wchar_t kReplacementCharacter = L'\uFFFD';

// Runs `convert` with the calling thread's character set switched to UTF-8.
template <typename Convert>
auto InUtf8(Convert convert) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  const locale_t previous = utf8 != locale_t{} ? uselocale(utf8) : locale_t{};
  auto converted = convert();
  if (previous != locale_t{}) {
    uselocale(previous);
  }
  return converted;
}

}  // namespace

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

std::wstring Utf8ToWide(std::string_view text) {
  return InUtf8([text] { return AnsiToWide(text); });
}

std::string WideToUtf8(std::wstring_view text) {
  return InUtf8([text] { return WideToAnsi(text); });
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string utf16;
  for (const wchar_t character : text) {
    auto code = static_cast<char32_t>(character);
    if (code < 0x10000) {
      utf16.push_back(static_cast<char16_t>(code));
      continue;
    }
    code -= 0x10000;
    utf16.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    utf16.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
  return utf16;
}

std::wstring Utf16ToWide(std::u16string_view text) {
  std::wstring wide;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    const bool isHigh = code >= 0xD800 && code < 0xDC00;
    if (isHigh && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    wide.push_back(static_cast<wchar_t>(code));
  }
  return wide;
}

std::string AsciiLower(std::string text) {
  for (char& character : text) {
    if (character >= 'A' && character <= 'Z') {
      character = static_cast<char>(character - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace os
