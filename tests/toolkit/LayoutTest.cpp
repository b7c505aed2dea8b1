/*
 * Checks the layout arithmetic on plain values, with no window involved. Text is parsed into
 * coordinates, extents and edges, Params gathers these into a LayoutParams, and the placing and
 * measuring functions turn items into rectangles and sizes. An item pairs a pointer to its params
 * with a content size, so the params are kept in named locals that outlive the calls. Rectangles
 * are left, top, right, bottom.
 */
#include "Layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace toolkit {
namespace {

// The side words belong to one axis: left and right to the horizontal, top and bottom to the
// vertical, while a plain number or "center" works on both. An offset after a word needs its sign,
// so "prev.left12" is refused, as are trailing letters and empty text.
TEST(LayoutTest, CoordinatesParseForTheirAxisOnly) {
  struct Case {
    std::string_view text;
    Axis axis;
    std::optional<Anchor> anchor;  // nullopt: refused
    int offset;
  };
  const Case cases[] = {
      {"12", Axis::kHorizontal, Anchor::kStart, 12},
      {"-3", Axis::kVertical, Anchor::kStart, -3},
      {"center", Axis::kHorizontal, Anchor::kCenter, 0},
      {"center-4", Axis::kVertical, Anchor::kCenter, -4},
      {"prev.left+12", Axis::kHorizontal, Anchor::kPreviousStart, 12},
      {"prev.right", Axis::kHorizontal, Anchor::kPreviousEnd, 0},
      {"prev.top+49", Axis::kVertical, Anchor::kPreviousStart, 49},
      {"prev.bottom+4", Axis::kVertical, Anchor::kPreviousEnd, 4},
      {"prev.top+1", Axis::kHorizontal, std::nullopt, 0},
      {"prev.left", Axis::kVertical, std::nullopt, 0},
      {"prev.left12", Axis::kHorizontal, std::nullopt, 0},
      {"centre", Axis::kHorizontal, std::nullopt, 0},
      {"12px", Axis::kHorizontal, std::nullopt, 0},
      {"", Axis::kHorizontal, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<Coordinate> parsed = ParseCoordinate(c.text, c.axis);
    // Stops at a mismatch, so below this line a parsed value also has an expected anchor to
    // compare with.
    ASSERT_EQ(parsed.has_value(), c.anchor.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->anchor, *c.anchor) << c.text;
      EXPECT_EQ(parsed->offset, c.offset) << c.text;
    }
  }
}

// Two negative numbers stand for modes, -2 for full and -1 for content; -5 is refused. Edges take
// either one number for all four sides, so 8 sums to 32, or exactly four, with top second and
// bottom fourth. An empty item between commas is refused.
TEST(LayoutTest, ExtentsAndEdgesParseOrRefuse) {
  EXPECT_EQ(ParseExtent("68")->pixels, 68);
  EXPECT_EQ(ParseExtent("full")->mode, SizeMode::kFull);
  EXPECT_EQ(ParseExtent("content")->mode, SizeMode::kContent);
  EXPECT_EQ(ParseExtent("-2")->mode, SizeMode::kFull);
  EXPECT_EQ(ParseExtent("-1")->mode, SizeMode::kContent);
  EXPECT_FALSE(ParseExtent("-5"));
  EXPECT_FALSE(ParseExtent("wide"));

  const std::optional<Edges> all = ParseEdges("8");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->left + all->top + all->right + all->bottom, 32);
  const std::optional<Edges> four = ParseEdges("10,4,10,3");
  ASSERT_TRUE(four);
  EXPECT_EQ(four->top, 4);
  EXPECT_EQ(four->bottom, 3);
  EXPECT_FALSE(ParseEdges("1,2,3"));
  EXPECT_FALSE(ParseEdges("1,2,3,4,5"));
  EXPECT_FALSE(ParseEdges("1,,3,4"));
}

LayoutParams Params(std::string_view x, std::string_view y, std::optional<int> right, std::optional<int> bottom,
                    std::string_view width, std::string_view height) {
  LayoutParams params;
  // Empty text leaves the coordinate unset, which differs from "0": an unset one lets a right or
  // bottom distance decide the position. Text that does not parse also ends up unset, whereas
  // width and height must parse because they are dereferenced.
  params.x = x.empty() ? std::nullopt : ParseCoordinate(x, Axis::kHorizontal);
  params.y = y.empty() ? std::nullopt : ParseCoordinate(y, Axis::kVertical);
  params.right = right;
  params.bottom = bottom;
  params.width = *ParseExtent(width);
  params.height = *ParseExtent(height);
  return params;
}

// The event button's template: a ring, the button, a badge placed from the
// button, and two text rows below the badge, 2 in from the right.
TEST(LayoutTest, FreePlacementFollowsThePreviousSiblingAndTheFarEdges) {
  const os::RECT parent{100, 50, 168, 170};
  // The space left over is halved: (100 - 68) / 2 = 16 across and (200 - 120) / 2 = 40 down.
  const LayoutParams centred = Params("center", "center", {}, {}, "68", "120");
  EXPECT_EQ(PlaceFreely({&centred, {}}, {0, 0, 100, 200}, nullptr), (os::RECT{16, 40, 84, 160}));

  const LayoutParams button = Params("0", "0", {}, {}, "68", "68");
  const os::RECT buttonRect = PlaceFreely({&button, {}}, parent, nullptr);
  EXPECT_EQ(buttonRect, (os::RECT{100, 50, 168, 118}));

  // Offsets count from the previous sibling's rectangle, already in the parent's coordinates: 100
  // + 12 = 112 and 50 + 49 = 99.
  const LayoutParams badge = Params("prev.left+12", "prev.top+49", {}, {}, "44", "20");
  const os::RECT badgeRect = PlaceFreely({&badge, {}}, parent, &buttonRect);
  EXPECT_EQ(badgeRect, (os::RECT{112, 99, 156, 119}));

  // With both x and a right distance set, the width comes from the edges and not from the content
  // width of 30: from 100 to 168 - 2 = 166. The top is the badge's bottom plus 4, 119 + 4 = 123.
  const LayoutParams row = Params("0", "prev.bottom+4", 2, {}, "content", "21");
  EXPECT_EQ(PlaceFreely({&row, {30, 9}}, parent, &badgeRect), (os::RECT{100, 123, 166, 144}));

  // A distance of 0 still pins the edge, unlike an unset one, so the content size of 10 by 10
  // gives way on both axes.
  const LayoutParams shadow = Params("2", "2", 0, 0, "content", "content");
  EXPECT_EQ(PlaceFreely({&shadow, {10, 10}}, {0, 0, 66, 21}, nullptr), (os::RECT{2, 2, 66, 21}));

  const LayoutParams fill = Params("", "", {}, {}, "full", "full");
  EXPECT_EQ(PlaceFreely({&fill, {1, 1}}, {0, 0, 66, 21}, nullptr), (os::RECT{0, 0, 66, 21}));

  // Without x and y, the far edges fix the position and the size is kept: right is 250 - 10 = 240
  // and left 240 - 24 = 216, bottom is 42 - 5 = 37 and top 37 - 24 = 13.
  const LayoutParams anchoredRight = Params("", "", 10, 5, "24", "24");
  EXPECT_EQ(PlaceFreely({&anchoredRight, {}}, {0, 0, 250, 42}, nullptr), (os::RECT{216, 13, 240, 37}));
}

TEST(LayoutTest, BoxesPlaceInOrderWithGapsMarginsAndFillers) {
  const LayoutParams logo = Params("", "", {}, {}, "84", "84");
  const LayoutParams entry = Params("", "", {}, {}, "content", "content");
  LayoutParams filler = Params("", "", {}, {}, "full", "full");
  filler.margin = {1, 2, 3, 4};
  const std::vector<LayoutItem> items = {{&logo, {}}, {&entry, {68, 120}}, {&filler, {5, 5}}};

  // The second item starts at 84 + 6 = 90 and ends at 158. The filler starts at 158 + 6 plus its
  // left margin of 1, so 165, and takes the rest up to 300 - 3 = 297. Across the box it fills the
  // height less its margins, from 2 to 125 - 4 = 121.
  const std::vector<os::RECT> rects = PlaceInBox(BoxKind::kHorizontal, 6, items, {0, 0, 300, 125});
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (os::RECT{0, 0, 84, 84}));
  EXPECT_EQ(rects[1], (os::RECT{90, 0, 158, 120}));
  EXPECT_EQ(rects[2], (os::RECT{165, 2, 297, 121}));

  // The column begins at the parent's top, 10, so the second item lands at 10 + 84 + 8 = 102. It
  // keeps its content width of 68 and does not stretch to the box.
  const std::vector<os::RECT> column = PlaceInBox(BoxKind::kVertical, 8, {{&logo, {}}, {&entry, {68, 20}}},
                                                  {10, 10, 240, 148});
  EXPECT_EQ(column[1], (os::RECT{10, 102, 78, 122}));
}

TEST(LayoutTest, ContentSizesCoverTheChildren) {
  const LayoutParams button = Params("0", "0", {}, {}, "68", "68");
  const LayoutParams badge = Params("prev.left+12", "prev.top+49", {}, {}, "44", "20");
  const LayoutParams row = Params("0", "prev.bottom+4", 2, {}, "content", "21");
  // The height follows the chain of siblings: the badge ends at 49 + 20 = 69 and the row at 69 + 4
  // + 21 = 94. The width is the widest need: 68 for the button, against 12 + 44 = 56 for the badge
  // and 40 + 2 = 42 for the row.
  EXPECT_EQ(MeasureFree({{&button, {}}, {&badge, {}}, {&row, {40, 10}}}), (os::SIZE{68, 94}));

  const LayoutParams logo = Params("", "", {}, {}, "84", "84");
  const LayoutParams entry = Params("", "", {}, {}, "content", "content");
  // Along the box, sizes and gaps add up: 84 + 6 + 68 + 6 + 68 = 232. Across it, the tallest item
  // counts, 120.
  EXPECT_EQ(MeasureBox(BoxKind::kHorizontal, 6, {{&logo, {}}, {&entry, {68, 120}}, {&entry, {68, 120}}}),
            (os::SIZE{232, 120}));
  // An empty box measures zero, with no gap added or subtracted.
  EXPECT_EQ(MeasureBox(BoxKind::kVertical, 6, {}), (os::SIZE{}));
}

}  // namespace
}  // namespace toolkit
