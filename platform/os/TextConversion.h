#pragma once

#include <string>
#include <string_view>

namespace os {

// Conversions between the process locale's character set (what the program
// calls its ANSI code page; normally UTF-8 once main has called
// setlocale(LC_ALL, "")) and wide text. Any thread may call them. Bytes that
// do not form a character in the locale become U+FFFD; wide characters the
// locale cannot express become '?'. Nothing else in the program converts by hand.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The same for texts that are UTF-8 whatever the locale (X11's UTF8_STRING).
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Wide text and UTF-16 (what the browser runtime's key and input-method
// events carry); a lone surrogate becomes U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// `text` with the ASCII letters A-Z in lower case and every other byte as
// it is, whatever the locale (names in addresses, window classes).
std::string AsciiLower(std::string text);

}  // namespace os
