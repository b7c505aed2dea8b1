#include "BrowserFixture.h"

namespace browser_test {
namespace {

constexpr const char* kInputPage = R"(<html><body style='margin:0;width:3000px;height:3000px'>
<input id=field style='position:absolute;left:10px;top:150px;width:200px;height:20px'>
<div id=editor contenteditable style='position:absolute;left:10px;top:100px;width:200px;height:20px;font:16px sans-serif'></div>
<script>
window.log = [];
const note = (text) => log.push(text);
addEventListener('mousedown', e => note('down ' + e.button + ' ' + e.clientX + ',' + e.clientY + ' ' + e.detail));
addEventListener('mouseup', e => note('up ' + e.button + ' ' + e.detail));
addEventListener('dblclick', e => note('dblclick'));
addEventListener('wheel', e => note('wheel ' + e.deltaX + ',' + e.deltaY + ' shift=' + e.shiftKey));
addEventListener('keydown', e => note('keydown ' + e.key + ' ' + e.code + ' ' + e.location));
addEventListener('compositionupdate', e => note('composing ' + e.data));
addEventListener('compositionend', e => note('composed ' + e.data));
</script></body></html>)";

constexpr int kVkReturn = 0x0D;
constexpr int kVkNumpad5 = 0x65;
constexpr int kVkA = 'A';

class InputTest : public BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    Server().Serve("/input.html", kInputPage);
    ASSERT_TRUE(Load(Server().Url("/input.html")));
    ASSERT_TRUE(PumpUntil([&] { return !client_->IsPixelsEmpty(); }));
  }

  CefRefPtr<CefBrowserHost> Host() { return client_->browser->GetHost(); }

  bool LogBecomes(const std::string& expected) { return EventuallyEvaluates("log.join('|')", expected); }

  void Click(int x, int y, int clickCount, cef_mouse_button_type_t button = MBT_LEFT, std::uint32_t flags = 0) {
    CefMouseEvent event{x, y, flags};
    Host()->SendMouseClickEvent(event, button, false, clickCount);
    Host()->SendMouseClickEvent(event, button, true, clickCount);
  }

  void FocusField() {
    Click(50, 160, 1);
    ASSERT_TRUE(EventuallyEvaluates("document.activeElement.id + ' ' + log.length", "field 2"));
    Evaluate("(log.length = 0, 0)");
  }

  void Key(cef_key_event_type_t type, int code, std::uint32_t flags = 0, char16_t character = 0) {
    CefKeyEvent event;
    event.type = type;
    event.windows_key_code = code;
    event.modifiers = flags;
    event.character = character;
    event.unmodified_character = character;
    Host()->SendKeyEvent(event);
  }
};

TEST_F(InputTest, ClicksArriveAtTheirPlaceWithTheirCounts) {
  Click(30, 40, 1);
  Click(30, 40, 2);
  Click(30, 40, 3);
  Click(70, 80, 1, MBT_RIGHT);
  EXPECT_TRUE(LogBecomes("down 0 30,40 1|up 0 1|down 0 30,40 2|up 0 2|dblclick|down 0 30,40 3|up 0 3|down 2 70,80 1|up 2 1"));
}

TEST_F(InputTest, WheelDeltasKeepTheirDirections) {
  CefMouseEvent event{100, 100, EVENTFLAG_SHIFT_DOWN};
  Host()->SendMouseWheelEvent(event, -120, 0);
  Host()->SendMouseWheelEvent(CefMouseEvent{100, 100, 0}, 0, -120);
  EXPECT_TRUE(LogBecomes("wheel 120,0 shift=true|wheel 0,120 shift=false"));
  EXPECT_TRUE(EventuallyEvaluates("scrollX + ',' + scrollY", "120,120"));
}

TEST_F(InputTest, KeysCarryKeyCodeAndLocation) {
  FocusField();
  Key(KEYEVENT_RAWKEYDOWN, kVkNumpad5, EVENTFLAG_IS_KEY_PAD);
  Key(KEYEVENT_CHAR, kVkNumpad5, EVENTFLAG_IS_KEY_PAD, u'5');
  Key(KEYEVENT_KEYUP, kVkNumpad5, EVENTFLAG_IS_KEY_PAD);
  Key(KEYEVENT_RAWKEYDOWN, kVkReturn, EVENTFLAG_IS_KEY_PAD);
  Key(KEYEVENT_KEYUP, kVkReturn, EVENTFLAG_IS_KEY_PAD);
  Key(KEYEVENT_RAWKEYDOWN, 0x10, EVENTFLAG_SHIFT_DOWN | EVENTFLAG_IS_RIGHT);
  Key(KEYEVENT_RAWKEYDOWN, kVkA, EVENTFLAG_SHIFT_DOWN);
  EXPECT_TRUE(LogBecomes("keydown 5 Numpad5 3|keydown Enter NumpadEnter 3|keydown Shift ShiftRight 2|keydown A KeyA 0"));
  EXPECT_EQ(Evaluate("field.value"), "5");
}

TEST_F(InputTest, TypedTextReachesTheFocusedField) {
  FocusField();
  for (const char16_t character : std::u16string(u"hé!")) {
    Key(KEYEVENT_CHAR, character, 0, character);
  }
  EXPECT_TRUE(EventuallyEvaluates("field.value", "hé!"));
}

TEST_F(InputTest, AKeyTheKeyboardHandlerTakesNeverReachesThePage) {
  FocusField();
  client_->swallowedKey = kVkA;
  Key(KEYEVENT_RAWKEYDOWN, kVkA);
  Key(KEYEVENT_RAWKEYDOWN, kVkReturn);
  EXPECT_TRUE(LogBecomes("keydown Enter Enter 0"));
}

// A text field and an editable element, each with an "a" before the composition.
class CompositionBoundsTest : public InputTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompositionBoundsTest, TheComposedCharactersBoundsAreReported) {
  const int top = GetParam();
  Click(50, top + 10, 1);
  Key(KEYEVENT_CHAR, 'a', 0, u'a');
  ASSERT_TRUE(EventuallyEvaluates("document.activeElement.value ?? document.activeElement.textContent", "a"));
  Host()->ImeSetComposition(u"かな", {}, kInvalidRange, CefRange{2, 2});
  ASSERT_TRUE(PumpUntil([&] { return !client_->compositionRanges.empty(); }));
  ASSERT_EQ(client_->compositionBounds.size(), 2u);
  const CefRect first = client_->compositionBounds[0];
  const CefRect second = client_->compositionBounds[1];
  EXPECT_GT(first.x, 12);  // after the "a"
  EXPECT_LT(first.x, 40);
  EXPECT_GE(first.y, top);
  EXPECT_LE(first.y + first.height, top + 22);
  EXPECT_GT(first.width, 0);
  EXPECT_NEAR(second.x, first.x + first.width, 1);
  EXPECT_EQ(second.y, first.y);
}

INSTANTIATE_TEST_SUITE_P(Fields, CompositionBoundsTest, ::testing::Values(150, 100),
                         [](const auto& info) { return info.param == 150 ? "TextField" : "EditableElement"; });

TEST_F(InputTest, ATextFieldsCompositionRangeCountsFromTheFieldsStart) {
  FocusField();
  Key(KEYEVENT_CHAR, 'a', 0, u'a');
  ASSERT_TRUE(EventuallyEvaluates("field.value", "a"));
  Host()->ImeSetComposition(u"かな", {}, kInvalidRange, CefRange{2, 2});
  ASSERT_TRUE(PumpUntil([&] { return !client_->compositionRanges.empty(); }));
  EXPECT_EQ(client_->compositionRanges.back(), (CefRange{1, 3}));
}

TEST_F(InputTest, ImeCompositionAndCommit) {
  FocusField();
  Host()->ImeSetComposition(u"かな", {}, kInvalidRange, CefRange{2, 2});
  EXPECT_TRUE(LogBecomes("composing かな"));
  Host()->ImeCommitText(u"仮名", kInvalidRange, 0);
  EXPECT_TRUE(EventuallyEvaluates("field.value", "仮名"));
  Host()->ImeSetComposition(u"x", {}, kInvalidRange, CefRange{1, 1});
  Host()->ImeCancelComposition();
  EXPECT_TRUE(LogBecomes("composing かな|composing 仮名|composed 仮名|composing x|composing |composed "));
  EXPECT_EQ(Evaluate("field.value"), "仮名");
}

}  // namespace
}  // namespace browser_test
