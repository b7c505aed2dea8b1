#include "AltarDecoder.h"

#include <gtest/gtest.h>

#include "AltarFile.h"
#include "Base64.h"

namespace data {
namespace {

using namespace testing_support;

class AltarDecoderTest : public ::testing::Test {
 protected:
  const AltarDecoder decoder_{kTestAltarKey, kTestAltarIv};
};

TEST_F(AltarDecoderTest, DecryptsAWellMadeFile) {
  const std::string text = R"({"altars":[{"x":12,"y":34}]})";
  EXPECT_EQ(decoder_.Decode(AltarFile(text)), text);
}

TEST_F(AltarDecoderTest, RejectsBrokenFiles) {
  const std::string good = AltarFile(std::string(40, 'a'));
  const std::string lined = good.substr(0, 20) + "\n" + good.substr(20);
  std::string badPadding = Pad("abc");
  badPadding[14] = 'x';  // the pad bytes must all equal the last one
  const std::string tooLongPad = std::string(15, 'a') + "\x11";
  const std::string cases[] = {
      lined,                                              // decoded only up to the line break
      "not base64 at all!",                               //
      codec::Base64::Encode("short"),                     // not a whole block
      "",                                                 // nothing
      codec::Base64::Encode(EncryptBlocks(badPadding)),   //
      codec::Base64::Encode(EncryptBlocks(tooLongPad)),   // pad longer than the text
  };
  for (const std::string& body : cases) {
    EXPECT_EQ(decoder_.Decode(body), std::nullopt) << body;
  }
}

TEST_F(AltarDecoderTest, WrongKeyOrIvLengthNeverDecodes) {
  const std::string body = AltarFile("{}");
  EXPECT_EQ(AltarDecoder("short", kTestAltarIv).Decode(body), std::nullopt);
  EXPECT_EQ(AltarDecoder(kTestAltarKey, "short").Decode(body), std::nullopt);
}

TEST_F(AltarDecoderTest, LastByteZeroDropsNothingAndTextEndsAtFirstZero) {
  std::string block = "{\"a\":1}";
  block.append(16 - block.size(), '\0');
  EXPECT_EQ(decoder_.Decode(codec::Base64::Encode(EncryptBlocks(block))), "{\"a\":1}");
}

}  // namespace
}  // namespace data
