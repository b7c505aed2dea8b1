#include "Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace codec {
namespace {

using namespace std::string_literals;

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

// Each text read both ways: whole (nothing unless well formed) and as a
// prefix (up to the first "=" or foreign character).
TEST(Base64Test, DecodesWholeTextsAndPrefixes) {
  const struct {
    std::string text;
    std::optional<std::string> whole;
    std::string prefix;
  } cases[] = {
      {"", "", ""},
      {"TWFu", "Man", "Man"},
      {"TWE=", "Ma", "Ma"},
      {"TQ==", "M", "M"},
      {"+/+/", "\xfb\xff\xbf", "\xfb\xff\xbf"},
      {"AP8Q", "\0\xff\x10"s, "\0\xff\x10"s},
      {"TR==", "M", "M"},                                       // bits past the last byte are dropped
      {"TWFuTQ", std::nullopt, "ManM"},                         // no padding
      {"TWFuTWE", std::nullopt, "ManMa"},                       //
      {"TWFuT", std::nullopt, "Man"},                           // a lone sextet gives nothing
      {"TWFu\nTWFu", std::nullopt, "Man"},                      // a line break ends it
      {"TWFu\r\n", std::nullopt, "Man"},                        //
      {"TW Fu", std::nullopt, "M"},                             // so does a space
      {" TWFu   ", std::nullopt, ""},                           //
      {"=TWFu", std::nullopt, ""},                              //
      {"TQ==TWFu", std::nullopt, "M"},                          // padding only at the end
      {"TQ=A", std::nullopt, "M"},                              //
      {"T===", std::nullopt, ""},                               // at most two pad characters
      {"====", std::nullopt, ""},                               //
      {"TWFu====", std::nullopt, "Man"},                        //
      {"TW-_", std::nullopt, "M"},                              // the URL alphabet is foreign
      {"TW\0u"s, std::nullopt, "M"},                            //
      {"TW\xc3\xa9", std::nullopt, "M"},                        //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::Decode(c.text), c.whole) << c.text;
    EXPECT_EQ(Base64::DecodePrefix(c.text), c.prefix) << c.text;
  }
}

TEST(Base64Test, EncodesWithPaddingOnOneLineAndRoundTrips) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {"\0\xff\x10"s, "AP8Q"},
      {"\xfb\xff\xbf", "+/+/"},
      {std::string(100, 'x'), Repeated("eHh4", 33) + "eA=="},  // no line break past 76 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::Encode(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(Base64::Decode(c.text), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace codec
