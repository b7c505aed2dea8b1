#include "Utf16Text.h"

namespace emberwatch {

std::u16string ToUtf16(std::wstring_view text) {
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

}  // namespace emberwatch
