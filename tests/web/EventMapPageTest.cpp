/*
 * Drives the event map page, whose type parameter picks the event, against program_ as the source
 * of event data. The page keeps asking for that data, so a test can change program_.eventDocument
 * or lastFetchStatus while the page is open and wait for the change to show. Where a change brings
 * no new text, WaitForAsks counts requests instead. Tables of cases cover the countdown and the
 * event states; the other tests cover failed updates, usage reports, running without the program,
 * and layout.
 */
#include <algorithm>

#include "PageTest.h"

namespace web_test {
namespace {

// In CSS pixels, the unit of the page's innerWidth and innerHeight.
struct ViewSize {
  int width;
  int height;
};

// The dialog's content area for event maps, normal and enlarged.
constexpr ViewSize kNormal{288, 232};
// The pages have to fit this and the much smaller normal size without scrolling.
constexpr ViewSize kEnlarged{570, 433};
// The dialog writes the data's source over the page's bottom right corner.
constexpr int kWatermarkHeight = 22;

// Adds to PageTest what the event map needs: opening by event type, waiting for data requests, and
// reading the highlight and the stale note.
class EventMapPageTest : public PageTest {
 protected:
  // The type goes into the query unescaped, so it must consist of characters that are valid in a
  // URL.
  bool OpenMap(const std::string& type, ViewSize size = kNormal) {
    return Open(std::string(kEventMapPath) + "?type=" + type, size.width, size.height);
  }

  // Waits until the page has asked for the event data `count` more times.
  bool WaitForAsks(int count) {
    // The target is fixed before pumping, counting from the requests already made: with 4 so far
    // and count 2 it waits for 6. Call it after changing program_, or the awaited request may have
    // been answered with the old data.
    const int until = program_.CountOf("GetDiabloIVData") + count;
    return PumpUntil([&] { return program_.CountOf("GetDiabloIVData") >= until; });
  }

  std::string HighlightedRegion() {
    // Gives the region's key, not its label, and an empty string when nothing is highlighted.
    return Evaluate("document.querySelector('.region.is-highlighted')?.dataset.region ?? ''");
  }

  bool IsStaleNoteShown() { return Evaluate("!document.getElementById('stale').hidden") == "true"; }
};

// A remaining time in milliseconds and the exact text it must produce.
struct CountdownCase {
  long long leftMs;
  const char* shown;
};

// Seconds are cut, not rounded: 999 ms shows 00:00:00 and 59999 ms shows 00:00:59. Hours run past
// a day, so 360000000 ms, or 360000 s, shows 100:00:00. Negative times show zero, except -1, which
// leaves the countdown empty.
constexpr CountdownCase kCountdowns[] = {
    {3661000, "01:01:01"}, {999, "00:00:00"},      {0, "00:00:00"},           {-5000, "00:00:00"},
    {1000, "00:00:01"},    {59999, "00:00:59"},    {86399999, "23:59:59"},    {360000000, "100:00:00"},
    {-1, ""},              {7322000, "02:02:02"},
};

TEST_F(EventMapPageTest, TheCountDownReadsAsTheOverlayBarsDoes) {
  // Opened once; the rows reach the same page through its repeated requests.
  ASSERT_TRUE(OpenMap("helltide"));
  for (const CountdownCase& each : kCountdowns) {
    SCOPED_TRACE(each.leftMs);
    program_.eventDocument = R"({"helltideStatus":true,"helltideLeftTime":)" + std::to_string(each.leftMs) + "}";
    // Neighbouring rows can share a text, as 999 and 0 do, so the text alone would not show that
    // the page had asked since the change.
    ASSERT_TRUE(WaitForAsks(1));
    EXPECT_TRUE(EventuallyHasText("#countdown", each.shown));
  }
}

// One document and what the page must make of it; an empty location or region means that none is
// shown.
struct StateCase {
  const char* type;
  const char* document;
  const char* name;
  const char* state;
  const char* location;
  const char* region;
};

// A true status means "Under way", and the number 1 counts as true. With a false status a location
// makes the event "Announced", and a missing or empty one makes it "Closed". The region is found
// inside the location text whatever its case, so "hawezar" highlights Hawezar, while Nevesk names
// no drawn region and highlights nothing. An unknown type falls back to Helltide.
constexpr StateCase kStates[] = {
    {"legion", R"({"legionStatus":true,"legionLeftTime":120000,"legionLocation":"Kehjistan"})", "Legion", "Under way",
     "Kehjistan", "Kehjistan"},
    {"worldboss",
     R"({"worldBossStatus":false,"worldBossLeftTime":1800000,"worldBossLocation":"Ashava - The Crucible, Fractured Peaks"})",
     "World Boss", "Announced", "Ashava - The Crucible, Fractured Peaks", "Fractured Peaks"},
    {"worldboss", R"({"worldBossStatus":false,"worldBossLeftTime":7200000})", "World Boss", "Closed", "", ""},
    {"helltide", R"({"helltideStatus":true,"helltideLeftTime":900000})", "Helltide", "Under way", "", ""},
    {"helltide", R"({"helltideStatus":false,"helltideLeftTime":900000})", "Helltide", "Closed", "", ""},
    {"legion", R"({"legionStatus":1,"legionLeftTime":60000,"legionLocation":"avarice - fields of desecration, hawezar"})",
     "Legion", "Under way", "avarice - fields of desecration, hawezar", "Hawezar"},
    {"legion", R"({"legionStatus":false,"legionLeftTime":60000,"legionLocation":""})", "Legion", "Closed", "", ""},
    {"legion", R"({"legionStatus":false,"legionLeftTime":60000,"legionLocation":"Nevesk"})", "Legion", "Announced",
     "Nevesk", ""},
    {"worldboss", StandInProgram::kNoLeftTimes, "World Boss", "Waiting for data", "", ""},
    {"nonsense", R"({"helltideStatus":false,"helltideLeftTime":5000})", "Helltide", "Closed", "", ""},
};

TEST_F(EventMapPageTest, TheStateSaysWhatTheEventIsDoingAndWhere) {
  for (const StateCase& each : kStates) {
    SCOPED_TRACE(std::string(each.type) + " " + each.document);
    program_.eventDocument = each.document;
    // Opened anew for each row because the event type is part of the address.
    ASSERT_TRUE(OpenMap(each.type));
    EXPECT_TRUE(EventuallyHasText("#state", each.state));
    EXPECT_EQ(TextOf("#event-name"), each.name);
    EXPECT_EQ(TextOf("#location"), each.location);
    // The first character decides: an empty location must hide the whole place element, not just
    // leave it blank.
    EXPECT_EQ(Evaluate("document.getElementById('place').hidden"), *each.location ? "false" : "true");
    EXPECT_EQ(HighlightedRegion(), each.region);
  }
}

// Goes through good data, a failed fetch with data still readable, an unreadable document, and
// recovery.
TEST_F(EventMapPageTest, AFailedUpdateKeepsTheLastDataAndSaysItMayBeStale) {
  program_.eventDocument = R"({"legionStatus":false,"legionLeftTime":600000,"legionLocation":"Scosglen"})";
  ASSERT_TRUE(OpenMap("legion"));
  ASSERT_TRUE(EventuallyHasText("#countdown", "00:10:00"));
  EXPECT_FALSE(IsStaleNoteShown());

  program_.lastFetchStatus = 503;
  // Ten seconds less than before, so that the new countdown proves this answer arrived along with
  // the 503.
  program_.eventDocument = R"({"legionStatus":false,"legionLeftTime":590000,"legionLocation":"Scosglen"})";
  EXPECT_TRUE(EventuallyHasText("#countdown", "00:09:50"));
  EXPECT_TRUE(EventuallyEvaluates("!document.getElementById('stale').hidden", "true"));
  EXPECT_EQ(TextOf("#stale"), "Data may be stale (HTTP 503)");
  EXPECT_EQ(TextOf("#state"), "Announced");
  EXPECT_EQ(HighlightedRegion(), "Scosglen");

  program_.eventDocument = "not a document";
  // An unreadable document changes nothing on the page, so there is no text to wait for. Two more
  // requests give the page the chance to receive it before the old values are checked.
  ASSERT_TRUE(WaitForAsks(2));
  EXPECT_EQ(TextOf("#countdown"), "00:09:50");
  EXPECT_EQ(TextOf("#location"), "Scosglen");
  EXPECT_TRUE(IsStaleNoteShown());

  // Status 0 together with a readable document must take the note away again.
  program_.lastFetchStatus = 0;
  program_.eventDocument = R"({"legionStatus":true,"legionLeftTime":300000,"legionLocation":"Scosglen"})";
  EXPECT_TRUE(EventuallyHasText("#countdown", "00:05:00"));
  EXPECT_TRUE(EventuallyEvaluates("document.getElementById('stale').hidden", "true"));
  EXPECT_EQ(TextOf("#state"), "Under way");
}

TEST_F(EventMapPageTest, EachOpeningReportsItsUseOnce) {
  const std::vector<std::string> oneReport = {R"({"x_event_id":"web_diablo4_map_view_legion","x_page":"legion"})"};
  ASSERT_TRUE(OpenMap("legion"));
  // Repeated data requests must not bring further reports, so a few are let through before
  // counting.
  ASSERT_TRUE(WaitForAsks(3));
  EXPECT_EQ(program_.reports, oneReport);

  ASSERT_TRUE(OpenMap("legion"));
  ASSERT_TRUE(WaitForAsks(3));
  // program_ keeps the reports across openings: one from the first and one from the second.
  EXPECT_EQ(program_.reports.size(), 2u);
}

TEST_F(EventMapPageTest, OutsideTheProgramThePageSaysLiveDataComesFromIt) {
  // Replaces the browser, so it must run before the page is opened.
  UseEngineWithoutBridge();
  ASSERT_TRUE(OpenMap("worldboss"));
  EXPECT_TRUE(EventuallyHasText("#notice", "Open this page from Emberwatch to see live data."));
  EXPECT_EQ(Evaluate("!document.getElementById('notice').hidden"), "true");
  EXPECT_EQ(TextOf("#event-name"), "World Boss");
  EXPECT_EQ(TextOf("#countdown"), "");
  // The map is drawn without any data from the program.
  EXPECT_EQ(Evaluate("document.querySelectorAll('#map [data-region]').length"), "5");
  // The queries seen by the test's client must all begin with "value:"; a request such as
  // GetDiabloIVData would show that the page still tried to reach the program.
  EXPECT_TRUE(std::all_of(client_->queries.begin(), client_->queries.end(),
                          [](const auto& query) { return query.request.starts_with("value:"); }));
}

TEST_F(EventMapPageTest, FillsTheDialogAtBothSizesWithoutScrollBars) {
  program_.lastFetchStatus = 503;
  // A wide countdown, 100:00:00, a long location and the stale note together make the page as full
  // as possible.
  program_.eventDocument = R"({"worldBossStatus":false,"worldBossLeftTime":360000000,)"
                           R"("worldBossLocation":"Wandering Death - The Crucible, Fractured Peaks, high above Kyovashad"})";
  for (const ViewSize size : {kNormal, kEnlarged}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(OpenMap("worldboss", size));
    ASSERT_TRUE(EventuallyHasText("#countdown", "100:00:00"));
    ASSERT_TRUE(EventuallyEvaluates("!document.getElementById('stale').hidden", "true"));
    EXPECT_TRUE(FitsTheView());
    // scrollWidth exceeds clientWidth when the digits are wider than their element, which the
    // page-wide check can miss.
    EXPECT_EQ(Evaluate("(() => { const shown = document.getElementById('countdown'); "
                       "const box = shown.getBoundingClientRect(); return shown.scrollWidth <= shown.clientWidth && "
                       "box.right <= innerWidth && box.bottom <= innerHeight; })()"),
              "true");
    // Keeps the texts from squeezing the map: at 288 wide it needs at least 129.6 pixels.
    EXPECT_EQ(Evaluate("document.getElementById('map').getBoundingClientRect().width >= innerWidth * 0.45"), "true");
    // At the normal size the note must end at or above 232 - 22 = 210, at the enlarged one 433 -
    // 22 = 411.
    EXPECT_EQ(Evaluate("document.getElementById('stale').getBoundingClientRect().bottom <= innerHeight - " +
                       std::to_string(kWatermarkHeight)),
              "true");
  }
}

}  // namespace
}  // namespace web_test
