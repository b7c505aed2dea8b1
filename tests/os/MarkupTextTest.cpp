#include "MarkupText.h"

#include <gtest/gtest.h>

#include <string>

#include <pugixml.hpp>

namespace os {
namespace {

TEST(MarkupTextTest, EscapesEveryCharacterWithAMeaningInMarkup) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"plain 地狱狂潮 00:12:34", "plain 地狱狂潮 00:12:34"},
      {R"(say "hi")", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeMarkup(c.text), c.escaped) << c.text;
  }
}

TEST(MarkupTextTest, EscapedTextReadsBackUnchangedFromAnAttributeInEitherQuotes) {
  const std::string text = R"(a"b'c<d>e&f&amp;)";
  for (const char quote : {'"', '\''}) {
    const std::string element = std::string("<e v=") + quote + EscapeMarkup(text) + quote + ">" +
                                EscapeMarkup(text) + "</e>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(element.c_str())) << element;
    EXPECT_EQ(std::string(document.child("e").attribute("v").value()), text);
    EXPECT_EQ(std::string(document.child("e").text().get()), text);
  }
}

}  // namespace
}  // namespace os
