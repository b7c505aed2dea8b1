#include "GameBtn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProgramControlsSuite.h"

namespace controls {
namespace {


class GameBtnTest : public ProgramControlsSuite {
 protected:

  // A GameBtn made as a layout makes it, from one element's text.
  static std::unique_ptr<GameBtn> Make(const std::string& element) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(element.c_str())) << element;
    std::unique_ptr<toolkit::SWindow> window = environment_->App().CreateWindowByName("GameBtn");
    auto button = std::unique_ptr<GameBtn>(dynamic_cast<GameBtn*>(window.release()));
    EXPECT_NE(button, nullptr);
    button->InitFromXml(document.document_element());
    return button;
  }

  static bool HasAllParts(const GameBtn::Parts& parts) {
    return parts.btn && parts.title && parts.titleBlack && parts.time && parts.timeBlack && parts.status &&
           parts.actived;
  }

};


TEST_F(GameBtnTest, FillsTheTemplateFromItsAttributes) {
  const auto button = Make(
      R"(<GameBtn title="@string/helltide" time="00:12:34" tip="地图" btnSkin="btn_states" activedSkin="ring"
                  alreadyAppearedSkin="badge" titleClass="title_font" titleBlackClass="black_font"
                  timeClass="time_font" timeBlackClass="black_font"/>)");
  const GameBtn::Parts& parts = button->GetParts();
  ASSERT_TRUE(HasAllParts(parts));
  EXPECT_TRUE(button->IsClass("GameBtn"));
  EXPECT_TRUE(button->IsClass("window"));

  // Both occurrences of each placeholder are filled: the text and its shadow.
  EXPECT_EQ(parts.title->GetWindowText(), L"地狱狂潮");
  EXPECT_EQ(parts.titleBlack->GetWindowText(), L"地狱狂潮");
  EXPECT_EQ(parts.time->GetWindowText(), L"00:12:34");
  EXPECT_EQ(parts.timeBlack->GetWindowText(), L"00:12:34");
  EXPECT_EQ(parts.btn->GetToolTipText(), L"地图");
  EXPECT_TRUE(button->GetToolTipText().empty());

  EXPECT_EQ(parts.title->GetTextStyle().color, (toolkit::Color{0xE6, 0x8F, 0x4A, 255}));
  EXPECT_EQ(parts.titleBlack->GetTextStyle().color, (toolkit::Color{0, 0, 0, 255}));
  EXPECT_EQ(parts.time->GetTextStyle().color, (toolkit::Color{0xBE, 0xB6, 0xA7, 255}));
  EXPECT_NE(parts.btn->GetSkin(), nullptr);
  EXPECT_NE(parts.actived->GetSkin(), nullptr);
  EXPECT_NE(parts.status->GetSkin(), nullptr);
  EXPECT_FALSE(parts.actived->IsVisible());
  EXPECT_FALSE(parts.status->IsVisible());
  EXPECT_TRUE(parts.btn->IsVisible());
}

TEST_F(GameBtnTest, PlacesTheChildrenAsTheTemplateSays) {
  const auto button = Make(R"(<GameBtn title="Legion" time="1:00" btnSkin="btn_states"/>)");
  const GameBtn::Parts& parts = button->GetParts();
  ASSERT_TRUE(HasAllParts(parts));
  button->Move({100, 50, 200, 250});  // the 68 x 120 entry centred in 100 x 200

  const int left = 100 + 16;
  const int top = 50 + 40;
  struct Case {
    const char* name;
    toolkit::SWindow* window;
    os::RECT rect;
  };
  const Case cases[] = {
      {"actived", parts.actived, {left + 7, top + 7, left + 60, top + 60}},
      {"btn", parts.btn, {left, top, left + 68, top + 68}},
      {"status", parts.status, {left + 12, top + 49, left + 56, top + 69}},
      {"title_black", parts.titleBlack, {left + 2, top + 71, left + 66, top + 90}},
      {"title", parts.title, {left, top + 69, left + 66, top + 90}},
      {"time_black", parts.timeBlack, {left + 2, top + 96, left + 66, top + 115}},
      {"time", parts.time, {left, top + 94, left + 66, top + 115}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.window->GetWindowRect(), c.rect) << c.name;
  }
}

TEST_F(GameBtnTest, AttributesThatAreMissing) {
  struct Case {
    const char* element;
    bool hasRingSkin;
    bool hasBadgeSkin;
  };
  const Case cases[] = {
      // No ring or badge skin: the images exist without one.
      {R"(<GameBtn title="Lilith" btnSkin="btn_states"/>)", false, false},
      {R"(<GameBtn title="Lilith" btnSkin="btn_states" activedSkin="ring"/>)", true, false},
      {R"(<GameBtn title="Lilith" alreadyAppearedSkin="badge"/>)", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const auto button = Make(c.element);
    const GameBtn::Parts& parts = button->GetParts();
    ASSERT_TRUE(HasAllParts(parts));
    EXPECT_EQ(parts.actived->GetSkin() != nullptr, c.hasRingSkin);
    EXPECT_EQ(parts.status->GetSkin() != nullptr, c.hasBadgeSkin);
    // Without a time both count-down lines start empty.
    EXPECT_TRUE(parts.time->GetWindowText().empty());
    EXPECT_TRUE(parts.timeBlack->GetWindowText().empty());
  }
}

TEST_F(GameBtnTest, TextsWithMarkupCharactersShowAsTheyAreGiven) {
  const struct {
    const char* attribute;  // as the layout spells it
    std::wstring text;
  } cases[] = {
      {"say &quot;hi&quot;", L"say \"hi\""},
      {"it's", L"it's"},
      {"&lt;b&gt; &amp;amp; &lt;/b&gt;", L"<b> &amp; </b>"},
      {"a&quot; visible=&quot;0", L"a\" visible=\"0"},
      {"{{time}}", L"{{time}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    const std::string value = c.attribute;
    const auto button = Make("<GameBtn title=\"" + value + "\" time=\"" + value + "\" tip=\"" + value + "\"/>");
    const GameBtn::Parts& parts = button->GetParts();
    ASSERT_TRUE(HasAllParts(parts));
    EXPECT_EQ(parts.title->GetWindowText(), c.text);
    EXPECT_EQ(parts.titleBlack->GetWindowText(), c.text);
    EXPECT_EQ(parts.time->GetWindowText(), c.text);
    EXPECT_EQ(parts.btn->GetToolTipText(), c.text);
    EXPECT_TRUE(parts.title->IsVisible());
  }
}

TEST_F(GameBtnTest, TheLayoutsOwnChildrenFollowTheTemplate) {
  const auto button = Make(R"(<GameBtn title="&lt;&quot;"><text name="extra"/></GameBtn>)");
  ASSERT_EQ(button->Children().size(), 2u);
  EXPECT_EQ(button->Children()[1]->GetName(), "extra");
}

TEST_F(GameBtnTest, AttributesChangedLaterLeaveTheChildrenAlone) {
  const auto button = Make(R"(<GameBtn title="before"/>)");
  ASSERT_NE(button->GetParts().title, nullptr);
  EXPECT_TRUE(button->SetAttribute("title", "after"));
  EXPECT_EQ(button->GetParts().title->GetWindowText(), L"before");
}

}  // namespace
}  // namespace controls
