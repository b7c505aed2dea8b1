#include "DefaultProperties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "JsonText.h"

namespace telemetry {
namespace {

Json::Value ValueOf(const PropertiesBase& bag) {
  const std::optional<Json::Value> value = json::ParseJsonText(bag.ToJsonText());
  EXPECT_TRUE(value) << bag.ToJsonText();
  return value.value_or(Json::Value());
}

TEST(DefaultPropertiesTest, ANewBagIsNull) { EXPECT_TRUE(ValueOf(DefaultProperties()).isNull()); }

TEST(DefaultPropertiesTest, EverySetterStoresItsJsonType) {
  const std::string withNul("a\0b", 3);
  DefaultProperties bag;
  bag.SetDouble("double", 2.5);
  bag.SetInt64("int64", std::int64_t{1} << 40);
  bag.SetInt("int", -7);
  bag.SetText("text", "caf\xc3\xa9");
  bag.SetText("null text", nullptr);
  bag.SetString("string", withNul);
  bag.SetBool("bool", true);
  bag.SetIntArray("array", {3, -1, 2});
  bag.SetIntArray("empty array", {});

  const Json::Value value = ValueOf(bag);

  EXPECT_EQ(value.size(), 9u);
  EXPECT_TRUE(value["double"].isDouble() && !value["double"].isIntegral());
  EXPECT_EQ(value["double"].asDouble(), 2.5);
  EXPECT_EQ(value["int64"].type(), Json::intValue);
  EXPECT_EQ(value["int64"].asInt64(), std::int64_t{1} << 40);
  EXPECT_EQ(value["int"].type(), Json::intValue);
  EXPECT_EQ(value["int"].asInt(), -7);
  EXPECT_EQ(value["text"].asString(), "caf\xc3\xa9");
  EXPECT_EQ(value["null text"], Json::Value(""));
  EXPECT_EQ(value["string"].asString(), withNul);
  EXPECT_EQ(value["bool"], Json::Value(true));
  EXPECT_EQ(value["array"], *json::ParseJsonText("[3,-1,2]"));
  EXPECT_EQ(value["empty array"], Json::Value(Json::arrayValue));
}

TEST(DefaultPropertiesTest, ASetterReplacesTheMemberOfItsName) {
  DefaultProperties bag;
  bag.SetInt("key", 1);
  bag.SetString("Key", "other key");
  bag.SetString("key", "replaced");

  EXPECT_EQ(ValueOf(bag), *json::ParseJsonText(R"({"Key":"other key","key":"replaced"})"));
}

TEST(DefaultPropertiesTest, TextIsIndented) {
  DefaultProperties bag;
  bag.SetInt("a", 1);
  bag.SetInt("b", 2);

  EXPECT_EQ(bag.ToJsonText(), "{\n\t\"a\" : 1,\n\t\"b\" : 2\n}\n");
}

}  // namespace
}  // namespace telemetry
