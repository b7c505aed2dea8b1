#include "DefaultDater.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JsonText.h"

namespace telemetry {
namespace {

DefaultProperties Bag(const std::string& jsonText) {
  const std::optional<Json::Value> value = json::ParseJsonText(jsonText);
  EXPECT_TRUE(value) << jsonText;
  return DefaultProperties(value.value_or(Json::Value()));
}

Json::Value ValueOf(const PropertiesBase& bag) {
  return json::ParseJsonText(bag.ToJsonText()).value_or(Json::Value());
}

// "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX": upper-case hexadecimal digits, the
// version digit 4 and a variant digit Y of 8, 9, A or B.
bool IsVersion4GuidText(const std::string& text) {
  if (text.size() != 36 || text[14] != '4' || std::string("89AB").find(text[19]) == std::string::npos) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool isHyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    const bool isUpperHex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F');
    if (isHyphenPlace ? text[i] != '-' : !isUpperHex) {
      return false;
    }
  }
  return true;
}

// What FillEvent makes of an empty event bag.
Json::Value Filled(DefaultDater& dater) {
  DefaultProperties event;
  dater.FillEvent(&event);
  return ValueOf(event);
}

TEST(DefaultDaterTest, CookieIdIsANewVersion4GuidPerDater) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    DefaultDater dater;
    ASSERT_TRUE(IsVersion4GuidText(dater.CookieId())) << dater.CookieId();
    seen.insert(dater.CookieId());
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(DefaultDaterTest, EveryEventOfADaterCarriesItsCookieId) {
  DefaultDater dater;

  EXPECT_EQ(Filled(dater)["cookie_id"].asString(), dater.CookieId());
  EXPECT_EQ(Filled(dater)["cookie_id"].asString(), dater.CookieId());
}

TEST(DefaultDaterTest, EmptyLayersAddOnlyTheCookieId) {
  DefaultDater dater;
  DefaultProperties event;
  event.SetInt("caller", 1);

  dater.FillEvent(&event);

  Json::Value expected(Json::objectValue);
  expected["caller"] = 1;
  expected["cookie_id"] = dater.CookieId();
  EXPECT_EQ(ValueOf(event), expected);
}

TEST(DefaultDaterTest, CommonBeatsBaseBeatsCallerAndTheCookieIdBeatsAll) {
  DefaultDater dater;
  DefaultProperties base = Bag(R"({"shared":"base","onlyBase":1,"cookie_id":"base"})");
  DefaultProperties common = Bag(R"({"shared":"common","onlyCommon":2})");
  dater.SetBaseProperties(&base);
  dater.SetCommonProperties(&common);
  DefaultProperties event = Bag(R"({"shared":"caller","onlyBase":0,"cookie_id":"caller","mine":3})");

  dater.FillEvent(&event);

  Json::Value expected = *json::ParseJsonText(
      R"({"shared":"common","onlyBase":1,"onlyCommon":2,"mine":3})");
  expected["cookie_id"] = dater.CookieId();
  EXPECT_EQ(ValueOf(event), expected);
}

TEST(DefaultDaterTest, LayerMembersAreCopiedByTypeRules) {
  struct Case {
    const char* layerValue;
    const char* eventValue;  // "" when the member is left out
  };
  const Case cases[] = {
      {R"("text")", R"("text")"},
      {"true", "1"},
      {"false", "0"},
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"-7", "-7"},
      {"1099511627776", "1099511627776"},
      {"9223372036854775807", "9223372036854775807"},
      {"18446744073709551615", "1.8446744073709552e+19"},
      {"1e300", "1e+300"},
      {R"([1, 2.7, -3.9, "x", true, null, 1e12, -1e12, [1]])",
       "[1,2,-3,0,0,0,2147483647,-2147483648,0]"},
      {"[]", "[]"},
      {R"({"inner":1})", ""},
      {"null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layerValue);
    DefaultDater dater;
    DefaultProperties common = Bag(std::string(R"({"member":)") + c.layerValue + "}");
    dater.SetCommonProperties(&common);

    const Json::Value event = Filled(dater);

    if (*c.eventValue == '\0') {
      EXPECT_FALSE(event.isMember("member"));
      continue;
    }
    const Json::Value expected = *json::ParseJsonText(c.eventValue);
    EXPECT_EQ(event["member"], expected);
    EXPECT_EQ(event["member"].type(), expected.type());
  }
}

TEST(DefaultDaterTest, SettingALayerReplacesItWhole) {
  DefaultDater dater;
  DefaultProperties first = Bag(R"({"a":1})");
  DefaultProperties second = Bag(R"({"b":2})");
  dater.SetBaseProperties(&first);
  dater.SetBaseProperties(&second);
  dater.SetBaseProperties(nullptr);
  dater.FillEvent(nullptr);

  const Json::Value event = Filled(dater);

  EXPECT_FALSE(event.isMember("a"));
  EXPECT_EQ(event["b"], 2);
}

TEST(DefaultDaterTest, EventsFilledWhileALayerChangesSeeOneWholeLayer) {
  DefaultDater dater;
  DefaultProperties even = Bag(R"({"x":0,"y":0})");
  DefaultProperties odd = Bag(R"({"x":1,"y":1})");
  dater.SetCommonProperties(&even);
  std::vector<std::thread> fillers;
  std::atomic<int> torn{0};
  for (int t = 0; t < 3; ++t) {
    fillers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        const Json::Value event = Filled(dater);
        torn += event["x"] != event["y"] ? 1 : 0;
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    dater.SetCommonProperties(i % 2 == 0 ? &odd : &even);
  }
  for (std::thread& filler : fillers) {
    filler.join();
  }

  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace telemetry
