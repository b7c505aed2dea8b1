#include "JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace jsontext {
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

}  // namespace
}  // namespace jsontext
