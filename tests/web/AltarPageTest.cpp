/*
 * Drives the altar page in a browser engine against program_, which plays the program behind it. A
 * test sets program_.altarDocument, and program_.storedMarks where marks matter, then opens the
 * page and waits for a text or a marker count before reading anything else, because the page fills
 * itself in after loading. Clicks travel the other way: the page sends its new marks to program_,
 * where the tests poll for them. The expected ids and counts come from the documents written here,
 * so changing an altar means changing the expectations with it.
 */
#include "PageTest.h"

namespace web_test {
namespace {

// A view size in CSS pixels, which Open also checks against innerWidth and innerHeight.
struct ViewSize {
  int width;
  int height;
};

// The dialog's content area for the altar page, normal and enlarged.
constexpr ViewSize kNormal{750, 468};
// Layout is checked at both sizes; the other tests use the normal one.
constexpr ViewSize kEnlarged{1024, 758};

// One, three and one altars in three regions, which gives the counts 0/1, 0/3 and 0/1 before any
// mark. The ids have gaps, so a page that used list positions instead of ids would fail.
constexpr const char* kAltars = R"({"version":1,"map":{"width":4096,"height":4096},"altars":[
  {"id":1,"region":"Fractured Peaks","name":"Kyovashad Outskirts","x":1412,"y":1188,"reward":"+2 Strength"},
  {"id":4,"region":"Scosglen","name":"Tur Dulra Grove","x":702,"y":1420,"reward":"+2 Dexterity"},
  {"id":5,"region":"Scosglen","name":"Firebreak Manor Ridge","x":618,"y":1296,"reward":"+1 Paragon Point"},
  {"id":6,"region":"Scosglen","name":"Strand Shoreline","x":488,"y":1580,"reward":"+2 Strength"},
  {"id":11,"region":"Hawezar","name":"Zarbinzet Causeway","x":1328,"y":2504,"reward":"+1 Paragon Point"}]})";

// The same places on a map of half the size.
constexpr const char* kAltarsOnAHalfSizeMap = R"({"version":1,"map":{"width":2048,"height":2048},"altars":[
  {"id":1,"region":"Fractured Peaks","name":"Kyovashad Outskirts","x":706,"y":594,"reward":"+2 Strength"},
  {"id":4,"region":"Scosglen","name":"Tur Dulra Grove","x":351,"y":710,"reward":"+2 Dexterity"},
  {"id":5,"region":"Scosglen","name":"Firebreak Manor Ridge","x":309,"y":648,"reward":"+1 Paragon Point"},
  {"id":6,"region":"Scosglen","name":"Strand Shoreline","x":244,"y":790,"reward":"+2 Strength"},
  {"id":11,"region":"Hawezar","name":"Zarbinzet Causeway","x":664,"y":1252,"reward":"+1 Paragon Point"}]})";

// The helpers build selectors from the page's data attributes, so the tests do not depend on its
// visible wording for finding elements.
class AltarPageTest : public PageTest {
 protected:
  // Returns false if the page does not load or does not take on the asked size.
  bool OpenAltars(ViewSize size = kNormal) { return Open(kAltarPagePath, size.width, size.height); }

  static std::string Altar(const std::string& id) { return "[data-altar-id=\"" + id + "\"]"; }
  static std::string RegionCount(const std::string& region) { return "[data-region-count=\"" + region + "\"]"; }

  // Joins the ids of the pressed markers in document order, not in the order of the clicks; no
  // marks give an empty string.
  std::string FoundAltars() {
    return Evaluate("[...document.querySelectorAll('[data-altar-id][aria-pressed=\"true\"]')]"
                    ".map((altar) => altar.dataset.altarId).join(',')");
  }

  // The middle of an altar's marker in map units, and whether it lies in
  // the named region's shape.
  std::string PlaceOf(const std::string& id, const std::string& region) {
    // getBBox answers in the drawing's own units, so the result does not change with the size at
    // which the map is shown. Rounding hides fractions from the marker's outline. The text has the
    // form "702,1420 true", the last word telling whether the region's fill contains the point.
    return Evaluate("(() => { const box = document.querySelector(" + Quoted(Altar(id)) +
                    ").getBBox(); const middle = new DOMPoint(box.x + box.width / 2, box.y + box.height / 2); "
                    "const shape = document.querySelector(" + Quoted("#map [data-region=\"" + region + "\"]") +
                    "); return Math.round(middle.x) + ',' + Math.round(middle.y) + ' ' + "
                    "shape.isPointInFill(middle); })()");
  }
};

// Both documents must lead to the same places: x 706 on a map 2048 wide is 706 * 4096 / 2048 =
// 1412 in the drawing's units.
TEST_F(AltarPageTest, AltarsStandOnTheMapWhereTheDocumentPlacesThem) {
  struct Place {
    const char* id;
    const char* region;
    const char* place;
  };
  // Given in units of the 4096 map, and each expecting its altar to lie inside the region it
  // names.
  const Place places[] = {{"1", "Fractured Peaks", "1412,1188 true"},
                          {"4", "Scosglen", "702,1420 true"},
                          {"5", "Scosglen", "618,1296 true"},
                          {"6", "Scosglen", "488,1580 true"},
                          {"11", "Hawezar", "1328,2504 true"}};
  for (const char* document : {kAltars, kAltarsOnAHalfSizeMap}) {
    SCOPED_TRACE(document);
    program_.altarDocument = document;
    ASSERT_TRUE(OpenAltars());
    // PlaceOf needs the markers to exist, so the test stops here if they do not appear.
    ASSERT_TRUE(EventuallyEvaluates("document.querySelectorAll('[data-altar-id]').length", "5"));
    for (const Place& each : places) {
      EXPECT_EQ(PlaceOf(each.id, each.region), each.place) << each.id;
    }
    // The marker's title child joins name and reward with " - ".
    EXPECT_EQ(TextOf(Altar("4") + " title"), "Tur Dulra Grove - +2 Dexterity");
  }
}

// Follows the marks 5, then 5 and 11, then 11 alone, checking after each click what is stored and
// what is shown.
TEST_F(AltarPageTest, AClickMarksAnAltarFoundAndStoresTheMarkAtOnce) {
  program_.altarDocument = kAltars;
  ASSERT_TRUE(OpenAltars());
  // The count appears once the altars are loaded, so the click that follows has a marker to hit.
  ASSERT_TRUE(EventuallyHasText(RegionCount("Scosglen"), "0/3"));

  ASSERT_TRUE(ClickOn(Altar("5")));
  // Storing happens in answer to the click, some time after ClickOn returns, so this polls; on
  // failure it prints what was stored last.
  EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[5]})"; })) << program_.storedMarks;
  EXPECT_TRUE(EventuallyHasText(RegionCount("Scosglen"), "1/3"));
  EXPECT_EQ(FoundAltars(), "5");
  EXPECT_EQ(TextOf("#found-total"), "1 of 5 found");
  EXPECT_EQ(TextOf("#detail-name"), "Firebreak Manor Ridge");
  EXPECT_EQ(TextOf("#detail-reward"), "+1 Paragon Point");
  EXPECT_EQ(TextOf("#detail-state"), "Found");

  ASSERT_TRUE(ClickOn(Altar("11")));
  EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[5,11]})"; })) << program_.storedMarks;
  EXPECT_TRUE(EventuallyHasText(RegionCount("Hawezar"), "1/1"));

  // A second click on a marked altar clears it and must leave the mark of 11 alone.
  ASSERT_TRUE(ClickOn(Altar("5")));
  EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[11]})"; })) << program_.storedMarks;
  EXPECT_TRUE(EventuallyHasText(RegionCount("Scosglen"), "0/3"));
  EXPECT_EQ(FoundAltars(), "11");
  // Three clicks but two reports: marking 5 and 11 is reported, clearing 5 is not.
  EXPECT_EQ(program_.CountOf(R"(SendDiabloIVReport:{"x_event_id":"web_diablo4_altar_mark"})"), 2);
}

TEST_F(AltarPageTest, StoredMarksShowAsFoundWithTheirRegionsCounts) {
  program_.altarDocument = kAltars;
  // The string "6" counts like the number 6, while 99 belongs to no altar in the document and is
  // left out, so four entries give three found.
  program_.storedMarks = R"({"coordinate":[1,"6",11,99]})";
  ASSERT_TRUE(OpenAltars());
  ASSERT_TRUE(EventuallyHasText("#found-total", "3 of 5 found"));
  EXPECT_EQ(FoundAltars(), "1,6,11");
  EXPECT_EQ(TextOf(RegionCount("Fractured Peaks")), "1/1");
  EXPECT_EQ(TextOf(RegionCount("Scosglen")), "1/3");
  EXPECT_EQ(TextOf(RegionCount("Hawezar")), "1/1");
  // The document names three regions, so three counts are listed even though the map draws five.
  EXPECT_EQ(Evaluate("document.querySelectorAll('[data-region-count]').length"), "3");
}

// Covers text that does not parse, a wrong outer type, a wrong type under "coordinate", unusable
// entries and another key.
TEST_F(AltarPageTest, MarksThatCannotBeReadCountAsNone) {
  program_.altarDocument = kAltars;
  for (const char* stored : {"", "not json", "[1,4]", "null", R"({"coordinate":"1"})", R"({"coordinate":{"1":true}})",
                             R"({"coordinate":[null,true,{},[4],1.5]})", R"({"marks":[4]})"}) {
    SCOPED_TRACE(stored);
    program_.storedMarks = stored;
    ASSERT_TRUE(OpenAltars());
    ASSERT_TRUE(EventuallyHasText("#found-total", "0 of 5 found"));
    EXPECT_EQ(FoundAltars(), "");
    // Altar 4 appears in several of the bad values. Had one of them been taken as a mark, this
    // click would clear it instead of storing [4]. The stored result also shows that nothing of
    // the unreadable value is carried over.
    ASSERT_TRUE(ClickOn(Altar("4")));
    EXPECT_TRUE(PumpUntil([&] { return program_.storedMarks == R"({"coordinate":[4]})"; })) << program_.storedMarks;
  }
}

TEST_F(AltarPageTest, OpeningThePageReportsItsUseOnce) {
  program_.altarDocument = kAltars;
  ASSERT_TRUE(OpenAltars());
  ASSERT_TRUE(EventuallyHasText("#found-total", "0 of 5 found"));
  // Compares the whole list, so a second report or one of another kind fails too.
  EXPECT_EQ(program_.reports, std::vector<std::string>{R"({"x_event_id":"web_diablo4_altar_view"})"});
}

TEST_F(AltarPageTest, WithoutAltarPositionsThePageSaysSo) {
  // The last document does hold an altar, but a map of width 0 gives no scale to place it by, so
  // it must be treated as having no positions.
  for (const char* document : {"{}", "", R"({"map":{"width":0,"height":4096},"altars":[{"id":1,"x":1,"y":1}]})"}) {
    SCOPED_TRACE(document);
    program_.altarDocument = document;
    ASSERT_TRUE(OpenAltars());
    EXPECT_TRUE(EventuallyEvaluates("document.getElementById('notice').textContent.startsWith("
                                    "'Emberwatch has no altar positions yet.')",
                                    "true"));
    EXPECT_EQ(Evaluate("document.querySelectorAll('[data-altar-id]').length"), "0");
    // The region shapes do not come from the document and stay drawn.
    EXPECT_EQ(Evaluate("document.querySelectorAll('#map [data-region]').length"), "5");
  }
}

TEST_F(AltarPageTest, OutsideTheProgramThePageSaysLiveDataComesFromIt) {
  // Has to come before opening, since it replaces the browser that the page is loaded into.
  UseEngineWithoutBridge();
  ASSERT_TRUE(OpenAltars());
  EXPECT_TRUE(EventuallyHasText("#notice", "Open this page from Emberwatch to see live data."));
  EXPECT_EQ(Evaluate("document.querySelectorAll('#map [data-region]').length"), "5");
  EXPECT_EQ(Evaluate("document.querySelectorAll('[data-altar-id]').length"), "0");
}

// Many altars, a region the map does not draw, and long texts.
std::string CrowdedAltars() {
  const char* regions[] = {"Fractured Peaks", "Scosglen", "Dry Steppes", "Kehjistan", "Hawezar", "Nahantu"};
  std::string altars;
  for (int id = 1; id <= 150; ++id) {
    // Positions are spread by remainders: id 1 lands on x 400 + 97 = 497 and y 700 + 61 = 761. x
    // stays within 400 to 2799 and y within 700 to 2999, inside the 4096 map. With id % 6 as
    // index, 150 ids give each region 25 altars.
    altars += std::string(altars.empty() ? "" : ",") + R"({"id":)" + std::to_string(id) + R"(,"region":")" +
              regions[id % 6] + R"(","name":"Altar with a rather long name number )" + std::to_string(id) +
              R"(","x":)" + std::to_string(400 + (id * 97) % 2400) + R"(,"y":)" + std::to_string(700 + (id * 61) % 2300) +
              R"(,"reward":"+1 Paragon Point and a few more words"})";
  }
  return R"({"version":1,"map":{"width":4096,"height":4096},"altars":[)" + altars + "]}";
}

TEST_F(AltarPageTest, FillsTheDialogAtBothSizesWithoutScrollBars) {
  program_.altarDocument = CrowdedAltars();
  for (const ViewSize size : {kNormal, kEnlarged}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    // Set again for each size because the click below stores altar 7 as well. Otherwise the second
    // pass would start with four marks, and its click would clear 7.
    program_.storedMarks = R"({"coordinate":[1,2,3]})";
    ASSERT_TRUE(OpenAltars(size));
    ASSERT_TRUE(EventuallyHasText("#found-total", "3 of 150 found"));
    ASSERT_TRUE(ClickOn(Altar("7")));
    ASSERT_TRUE(EventuallyHasText("#detail-state", "Found"));
    EXPECT_TRUE(FitsTheView());
    // Nahantu takes the ids with remainder 5, such as 5 and 11, so neither the marks 1, 2 and 3
    // nor the click on 7 (Scosglen) touches it.
    EXPECT_EQ(TextOf(RegionCount("Nahantu")), "0/25");
    // Checks that the count of the region without a shape still lies inside the view, which could
    // fail without the document itself scrolling.
    EXPECT_EQ(Evaluate("(() => { const last = document.querySelector(" + Quoted(RegionCount("Nahantu")) +
                       ").getBoundingClientRect(); return last.bottom <= innerHeight && last.right <= innerWidth; })()"),
              "true");
    // At the normal size the map must be at least 468 * 0.9 = 421.2 pixels high.
    EXPECT_EQ(Evaluate("document.getElementById('map').getBoundingClientRect().height >= innerHeight * 0.9"), "true");
  }
}

}  // namespace
}  // namespace web_test
