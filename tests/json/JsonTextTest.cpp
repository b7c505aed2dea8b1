#include "JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace json {
namespace {

TEST(JsonTextTest, CompactTextHasNoSpacesSortedKeysAndRawUtf8) {
  const std::optional<Json::Value> value =
      ParseJsonText(R"({ "b" : [1, 2, {"y": 1, "x": 2}], "a": "caf\u00e9 \"q\"", "B": 2.5, "_": null })");
  ASSERT_TRUE(value);

  EXPECT_EQ(CompactJsonText(*value),
            "{\"B\":2.5,\"_\":null,\"a\":\"caf\xc3\xa9 \\\"q\\\"\",\"b\":[1,2,{\"x\":2,\"y\":1}]}");
}

TEST(JsonTextTest, ParseAcceptsOnlyOneWholeValue) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"{\"code\":0}", true},
      {"{\"code\":0}\n", true},
      {"null", true},
      {"0", true},
      {"", false},
      {"not json", false},
      {"{\"code\":0} trailing", false},
      {"{\"code\":", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseJsonText(c.text).has_value(), c.parses);
  }
}

TEST(JsonTextTest, NestingBeyondTheReadersLimitFailsWithoutThrowing) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');

  EXPECT_FALSE(ParseJsonText(deep).has_value());
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonTextTest, TextsAreReadWithinTheirBoundsOfSizeAndDepth) {
  constexpr Bounds kSmall{32, 3};
  struct Case {
    std::string text;
    ReadError error;
  };
  const Case cases[] = {
      {Nested(3), ReadError::kNone},
      {Nested(4), ReadError::kTooDeep},
      {"[{\"a\":[1]}]", ReadError::kNone},
      {"[{\"a\":[[1]]}]", ReadError::kTooDeep},
      // Brackets inside strings, escaped quotes included, are text.
      {"[\"[[[[[\\\"[[[[\"]", ReadError::kNone},
      {"[\"" + std::string(28, 'x') + "\"]", ReadError::kNone},
      {"[\"" + std::string(29, 'x') + "\"]", ReadError::kTooLarge},
      {"[1,", ReadError::kNotJson},
      {"]]]]]", ReadError::kNotJson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json::Value root;
    EXPECT_EQ(ReadJson(c.text, root, kSmall), c.error);
  }
}

TEST(JsonTextTest, OutsideTextsNestAtMostTheirBoundAndOneReaderReadsMany) {
  JsonReader reader;
  Json::Value root;

  EXPECT_EQ(reader.Read(Nested(kOutsideBounds.maxDepth), root), ReadError::kNone);
  EXPECT_EQ(reader.Read(Nested(kOutsideBounds.maxDepth + 1), root), ReadError::kTooDeep);
  EXPECT_EQ(reader.Read(Nested(5000), root), ReadError::kTooDeep);
  EXPECT_EQ(reader.Read("{\"code\":0}", root), ReadError::kNone);
  EXPECT_EQ(root["code"].asInt(), 0);
  EXPECT_STREQ(Describe(ReadError::kTooDeep), "too deep");
}

}  // namespace
}  // namespace json
