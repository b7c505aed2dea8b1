#include "TextConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace os {
namespace {

// Sets the process locale for the life of the object.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, name);
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

 private:
  std::string previous_;
};

TEST(TextConversionTest, RoundTripsUnicodeInAUtf8Locale) {
  ScopedLocale utf8("C.UTF-8");
  const std::string bytes = "Kor Dragan \xc3\xa9 \xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91 \xf0\x9f\x94\xa5";
  const std::wstring wide = L"Kor Dragan \u00e9 \u5fae\u8f6f\u96c5\u9ed1 \U0001F525";
  EXPECT_EQ(AnsiToWide(bytes), wide);
  EXPECT_EQ(WideToAnsi(wide), bytes);
}

TEST(TextConversionTest, BadBytesBecomeReplacementCharactersAndNulsSurvive) {
  ScopedLocale utf8("C.UTF-8");
  EXPECT_EQ(AnsiToWide(std::string("a\xff" "b\xc3", 4)), L"a\uFFFDb\uFFFD");
  EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
  EXPECT_EQ(WideToAnsi(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextConversionTest, AsciiLocaleCannotExpressOtherCharacters) {
  ScopedLocale ascii("C");
  EXPECT_EQ(AnsiToWide("plain"), L"plain");
  EXPECT_EQ(WideToAnsi(L"caf\u00e9"), "caf?");
}

TEST(TextConversionTest, Utf16PairsSurrogatesAndReplacesLoneOnes) {
  EXPECT_EQ(WideToUtf16(L"a中"), u"a中");
  EXPECT_EQ(WideToUtf16(L"\U0001F600"), u"\U0001F600");
  EXPECT_EQ(Utf16ToWide(u"é\U0001F600"), L"é\U0001F600");
  EXPECT_EQ(Utf16ToWide(std::u16string(1, char16_t{0xD800})), L"\uFFFD");
  EXPECT_EQ(Utf16ToWide(std::u16string{char16_t{0xDC00}, u'a'}), L"\uFFFDa");
}

TEST(TextConversionTest, AsciiLowerChangesOnlyAsciiLettersWhateverTheLocale) {
  EXPECT_EQ(AsciiLower("Diablo IV.EXE"), "diablo iv.exe");
  EXPECT_EQ(AsciiLower("HTTP://Tests.LIVE.invalid/[]@`{"), "http://tests.live.invalid/[]@`{");
  EXPECT_EQ(AsciiLower("\xC3\x84\xE4\xBD\xA0"), "\xC3\x84\xE4\xBD\xA0");  // UTF-8 bytes stay
}

}  // namespace
}  // namespace os
