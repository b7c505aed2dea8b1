// The pages in the program's language: every text they show changes with
// it; what they send to the program, their ids and their region keys do not.
#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "PageTest.h"

namespace web_test {
namespace {

// In CSS pixels, as passed on to Open.
struct ViewSize {
  int width;
  int height;
};

// The dialog's content areas, normal and enlarged.
constexpr ViewSize kEventMapSizes[] = {{288, 232}, {570, 433}};
// Index 0 is the normal size, which the tests that check wording use.
constexpr ViewSize kAltarPageSizes[] = {{750, 468}, {1024, 758}};

// What the pages show under one locale.
struct PageLanguage {
  // Passed to UseProgramLocale by the fixture's SetUp; a locale that is not installed fails the
  // test there.
  const char* locale;
  // The value expected in the document's lang attribute, which also selects the rule in IsAllIn.
  const char* lang;
  // The event map.
  const char* legion;
  // Expected as the state while the event's status is true, with endsIn as the countdown's label.
  const char* underWay;
  const char* endsIn;
  // Expected as the state of an event that has a location but has not begun, with startsIn as the
  // label.
  const char* announced;
  const char* startsIn;
  const char* location;
  // Includes the code 503, so tests using it must set that fetch status.
  const char* staleWithCode;
  const char* kehjistan;
  // The state shown when the page runs without the program, next to the outsideProgram notice.
  const char* notLive;
  const char* outsideProgram;
  // The altar page.
  const char* altarsTitle;
  // This text and oneFound contain the total of 5 and so depend on the number of altars in
  // kAltars.
  const char* noneFound;
  const char* oneFound;
  const char* found;
  const char* notFoundYet;
  const char* scosglen;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PageLanguage. Failure messages then name the locale instead of dumping the struct's bytes.
void PrintTo(const PageLanguage& language, std::ostream* out) { *out << language.locale; }

// The values follow the order of the fields. They all have the same type, so two swapped texts
// would compile and show up only as failing tests.
constexpr PageLanguage kEnglish{"en_US.UTF-8",
                                "en",
                                "Legion",
                                "Under way",
                                "Ends in",
                                "Announced",
                                "Starts in",
                                "Location",
                                "Data may be stale (HTTP 503)",
                                "Kehjistan",
                                "Not live",
                                "Open this page from Emberwatch to see live data.",
                                "Altars of Lilith",
                                "0 of 5 found",
                                "1 of 5 found",
                                "Found",
                                "Not found yet",
                                "Scosglen"};

// The stale text has a no-break space between HTTP and 503. The comparison is exact, so an
// ordinary space there would not match.
constexpr PageLanguage kChinese{"zh_CN.UTF-8",
                                "zh-CN",
                                "军团事件",
                                "进行中",
                                "距结束",
                                "已公布",
                                "距开始",
                                "地点",
                                "数据可能已过时（HTTP\u00A0503）",
                                "克赫杰斯坦",
                                "非实时",
                                "请在 Emberwatch 中打开此页面以查看实时数据。",
                                "莉莉丝祭坛",
                                "已找到 0 / 5",
                                "已找到 1 / 5",
                                "已找到",
                                "尚未找到",
                                "斯科斯格伦"};

// Region names double as keys: the page must translate Scosglen for display but still find its
// altars by this English name. Its three altars give the 0/3 checked below.
constexpr const char* kAltars = R"({"version":1,"map":{"width":4096,"height":4096},"altars":[
  {"id":1,"region":"Fractured Peaks","name":"Kyovashad Outskirts","x":1412,"y":1188,"reward":"+2 Strength"},
  {"id":4,"region":"Scosglen","name":"Tur Dulra Grove","x":702,"y":1420,"reward":"+2 Dexterity"},
  {"id":5,"region":"Scosglen","name":"Firebreak Manor Ridge","x":618,"y":1296,"reward":"+1 Paragon Point"},
  {"id":6,"region":"Scosglen","name":"Strand Shoreline","x":488,"y":1580,"reward":"+2 Strength"},
  {"id":11,"region":"Hawezar","name":"Zarbinzet Causeway","x":1328,"y":2504,"reward":"+1 Paragon Point"}]})";

// Each TEST_P runs once per language, with GetParam() giving the texts to expect.
class PageLanguageTest : public PageTest, public ::testing::WithParamInterface<PageLanguage> {
 protected:
  // PageTest::SetUp calls this to set the locale, and restarts the browser runtime when the
  // language differs from that of the previous test.
  std::string Locale() const override { return GetParam().locale; }

  bool OpenMap(const std::string& type, ViewSize size) {
    return Open(std::string(kEventMapPath) + "?type=" + type, size.width, size.height);
  }

  // Reads the attribute on the root element, which is separate from the language of the texts
  // themselves.
  std::string DocumentLanguage() { return Evaluate("document.documentElement.lang"); }
};

// Checks the translated texts in two states of the event, and that region keys, the feed's
// location and the reports stay the same in both languages.
TEST_P(PageLanguageTest, TheEventMapSpeaksTheProgramsLanguage) {
  const PageLanguage& texts = GetParam();
  // Makes the stale note appear so that its wording can be checked too.
  program_.lastFetchStatus = 503;
  program_.eventDocument = R"({"legionStatus":true,"legionLeftTime":120000,"legionLocation":"Kehjistan"})";
  ASSERT_TRUE(OpenMap("legion", kEventMapSizes[0]));
  ASSERT_TRUE(EventuallyHasText("#state", texts.underWay));
  EXPECT_EQ(DocumentLanguage(), texts.lang);
  EXPECT_EQ(TextOf("#event-name"), texts.legion);
  EXPECT_EQ(Evaluate("document.title"), std::string(texts.legion) + " - Emberwatch");
  EXPECT_EQ(TextOf("#countdown-label"), texts.endsIn);
  EXPECT_EQ(TextOf("#place .detail-label"), texts.location);
  // Waited for separately, as the note need not appear together with the state.
  EXPECT_TRUE(EventuallyHasText("#stale", texts.staleWithCode));
  // The label is translated while the attribute used to find it keeps the English key.
  EXPECT_EQ(TextOf("[data-label-of=\"Kehjistan\"]"), texts.kehjistan);
  EXPECT_EQ(Evaluate("document.querySelector('.region.is-highlighted')?.dataset.region"), "Kehjistan");
  EXPECT_EQ(TextOf("#location"), "Kehjistan");  // the feed's own text

  // The open page picks this up with its next request: status false with a location turns "Under
  // way" into "Announced" and changes the countdown's label.
  program_.lastFetchStatus = 0;
  program_.eventDocument = R"({"legionStatus":false,"legionLeftTime":60000,"legionLocation":"Kehjistan"})";
  EXPECT_TRUE(EventuallyHasText("#state", texts.announced));
  EXPECT_EQ(TextOf("#countdown-label"), texts.startsIn);
  // The same report is expected under both locales, and the change of state adds none.
  EXPECT_EQ(program_.reports,
            std::vector<std::string>{R"({"x_event_id":"web_diablo4_map_view_legion","x_page":"legion"})"});
}

// Translated texts differ in length, so a layout that fits in one language can overflow in
// another.
TEST_P(PageLanguageTest, TheEventMapFitsTheDialogInTheProgramsLanguage) {
  program_.lastFetchStatus = 503;
  program_.eventDocument = R"({"worldBossStatus":false,"worldBossLeftTime":360000000,)"
                           R"("worldBossLocation":"Wandering Death - The Crucible, Fractured Peaks, high above Kyovashad"})";
  // Opens the page afresh at each size instead of resizing an open one.
  for (const ViewSize size : kEventMapSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(OpenMap("worldboss", size));
    ASSERT_TRUE(EventuallyHasText("#countdown", "100:00:00"));
    ASSERT_TRUE(EventuallyEvaluates("!document.getElementById('stale').hidden", "true"));
    EXPECT_TRUE(FitsTheView());
    // Clear of the data source the dialog writes over the bottom right corner.
    EXPECT_EQ(Evaluate("(() => { const box = document.getElementById('stale').getBoundingClientRect(); "
                       "return box.bottom <= innerHeight - 22 && box.right <= innerWidth; })()"),
              "true");
    // Catches a name wider than its element, which need not make the page itself scroll.
    EXPECT_EQ(Evaluate("(() => { const name = document.getElementById('event-name'); "
                       "return name.scrollWidth <= name.clientWidth; })()"),
              "true");
  }
}

TEST_P(PageLanguageTest, OutsideTheProgramTheNoticeSpeaksTheProgramsLanguage) {
  // Must precede OpenMap, because it swaps the browser for one in which the program cannot be
  // reached.
  UseEngineWithoutBridge();
  ASSERT_TRUE(OpenMap("legion", kEventMapSizes[0]));
  EXPECT_TRUE(EventuallyHasText("#notice", GetParam().outsideProgram));
  // Read without waiting, since the notice has already shown that the page knows it is on its own.
  EXPECT_EQ(TextOf("#state"), GetParam().notLive);
}

// Marks one altar and clears it again, so that both wordings of the detail state and of the total
// come up.
TEST_P(PageLanguageTest, TheAltarPageSpeaksTheProgramsLanguage) {
  const PageLanguage& texts = GetParam();
  program_.altarDocument = kAltars;
  ASSERT_TRUE(Open(kAltarPagePath, kAltarPageSizes[0].width, kAltarPageSizes[0].height));
  // The total appears after the altars have loaded, which the checks and the click below rely on.
  ASSERT_TRUE(EventuallyHasText("#found-total", texts.noneFound));
  EXPECT_EQ(DocumentLanguage(), texts.lang);
  EXPECT_EQ(TextOf(".altar-title"), texts.altarsTitle);
  EXPECT_EQ(Evaluate("document.title"), std::string(texts.altarsTitle) + " - Emberwatch");
  EXPECT_EQ(TextOf("[data-region=\"Scosglen\"] .region-name"), texts.scosglen);
  // The count is written with digits and a slash in both languages.
  EXPECT_EQ(TextOf("[data-region-count=\"Scosglen\"]"), "0/3");

  ASSERT_TRUE(ClickOn("[data-altar-id=\"5\"]"));
  EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[5]})"; })) << program_.storedMarks;
  EXPECT_TRUE(EventuallyHasText("#found-total", texts.oneFound));
  EXPECT_EQ(TextOf("#detail-state"), texts.found);
  // The region is translated here, unlike the altar's name, which is shown as the document gives
  // it.
  EXPECT_EQ(TextOf("#detail-region"), texts.scosglen);
  EXPECT_EQ(TextOf("#detail-name"), "Firebreak Manor Ridge");  // the document's own text
  EXPECT_TRUE(FitsTheView());

  // Clicking the same altar again clears its mark; an empty list is stored rather than nothing.
  ASSERT_TRUE(ClickOn("[data-altar-id=\"5\"]"));
  EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[]})"; })) << program_.storedMarks;
  EXPECT_TRUE(EventuallyHasText("#detail-state", texts.notFoundYet));
  // Two clicks give one mark report, because clearing is not reported. The whole list is compared,
  // so order and number count as well.
  EXPECT_EQ(program_.reports, (std::vector<std::string>{R"({"x_event_id":"web_diablo4_altar_view"})",
                                                        R"({"x_event_id":"web_diablo4_altar_mark"})"}));
}

// Every text a page shows or names (title, text, hidden notes, labels,
// region titles), leaving out the altars' own, which their document gives.
constexpr const char* kPageTexts = R"js((() => {
  const parts = [document.title];
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walk.nextNode()) {
    if (!walk.currentNode.parentElement.closest("[data-altar-id]")) parts.push(walk.currentNode.data);
  }
  for (const each of document.querySelectorAll("[aria-label]:not([data-altar-id])")) {
    parts.push(each.getAttribute("aria-label"));
  }
  return parts.join(" ");
})())js";

// Whether `text` is all in the page language: English texts are plain
// ASCII; Chinese ones hold no Latin letters but in these names.
bool IsAllIn(const std::string& lang, std::string text) {
  // Any value other than "en" is held to the rule for Chinese.
  if (lang == "en") {
    // In UTF-8 each byte of a non-ASCII character is 0x80 or above, so one such character fails
    // the text. The cast is needed because char may be signed, which would make those bytes
    // negative and let them pass.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  // Names that stay in Latin letters in Chinese texts are removed first, which is why the text is
  // taken by value.
  for (const std::string name : {"Emberwatch", "BOSS", "HTTP"}) {
    // The search starts from the beginning after each removal, so repeated names go as well. It
    // ends because every round shortens the text.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.erase(at, name.size());
    }
  }
  // The cast keeps the argument in the range isalpha accepts; a negative char would be undefined
  // behaviour.
  return std::none_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Looks at all texts at once, so an untranslated one is found even if no other test names it.
TEST_P(PageLanguageTest, NoTextOfAnotherLanguageShows) {
  // Brings up the stale note, adding its text to what is checked.
  program_.lastFetchStatus = 503;
  program_.altarDocument = kAltars;
  for (const char* type : {"helltide", "legion", "worldboss"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(OpenMap(type, kEventMapSizes[0]));
    // Waits until data has arrived, as texts collected earlier could be those of the page before
    // it is filled in.
    ASSERT_TRUE(EventuallyEvaluates("!document.getElementById('stale').hidden", "true"));
    const std::string texts = Evaluate(kPageTexts);
    EXPECT_TRUE(IsAllIn(GetParam().lang, texts)) << texts;
  }
  // The same check for the altar page, once its total shows that the altars are loaded.
  ASSERT_TRUE(Open(kAltarPagePath, kAltarPageSizes[0].width, kAltarPageSizes[0].height));
  ASSERT_TRUE(EventuallyHasText("#found-total", GetParam().noneFound));
  const std::string texts = Evaluate(kPageTexts);
  EXPECT_TRUE(IsAllIn(GetParam().lang, texts)) << texts;
}

// Test name suffixes may hold only letters, digits and underscores, so "zh-CN" could not serve as
// one. Comparing with a std::string compares the text, not the pointers. Anything but "en" is
// named Chinese, so a third language needs its own name here, or GoogleTest rejects the duplicate.
INSTANTIATE_TEST_SUITE_P(Languages, PageLanguageTest, ::testing::Values(kEnglish, kChinese),
                         [](const auto& info) { return std::string(info.param.lang == std::string("en") ? "English" : "Chinese"); });

}  // namespace
}  // namespace web_test
