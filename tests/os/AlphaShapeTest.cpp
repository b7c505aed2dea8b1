/*
 * Checks how AlphaShape turns the alpha channel of a picture into rectangles. A Picture is built
 * from rows of text, handed to Update with the area said to be repainted, and the list from
 * Rectangles is then compared exactly, order included. The shape keeps what it read between
 * updates, so the order of calls within a test matters.
 */
#include "AlphaShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace os {
namespace {

// A premultiplied ARGB picture drawn from rows of text: '#' opaque, '+'
// at the threshold, '-' just below it, '.' transparent.
struct Picture {
  SIZE size;
  std::vector<std::uint32_t> pixels;

  // The first row sets the width, so there must be at least one row and all must be equally long;
  // Set and Stride rely on it.
  explicit Picture(const std::vector<std::string>& rows)
      : size{static_cast<int>(rows.front().size()), static_cast<int>(rows.size())} {
    for (const std::string& row : rows) {
      for (const char cell : row) {
        pixels.push_back(PixelOf(cell));
      }
    }
  }
  static std::uint32_t PixelOf(char cell) {
    switch (cell) {
      case '#':
        return 0xFF804020;
      case '+':
        // Alpha is the top byte of a 32-bit ARGB value, and the colour stays zero, so only alpha
        // can make this cell show.
        return AlphaShape::kThreshold << 24;
      case '-':
        return (AlphaShape::kThreshold - 1) << 24;
      default:
        return 0;
    }
  }
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(pixels.data()); }
  int Stride() const { return size.cx * 4; }
  // Pixels lie row by row: in a picture 4 wide, (3, 1) is index 1 * 4 + 3 = 7.
  void Set(int x, int y, char cell) { pixels[static_cast<std::size_t>(y * size.cx + x)] = PixelOf(cell); }
};

RECT Whole(const Picture& picture) { return {0, 0, picture.size.cx, picture.size.cy}; }

TEST(AlphaShapeTest, PixelsFromTheThresholdUpShowInBandsOfEqualRows) {
  const Picture picture({
      "..##..+-",
      "..##..+-",
      "..##..+-",
      "........",
      "#......#",
  });
  AlphaShape shape;
  EXPECT_TRUE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, Whole(picture)));
  // Rows 0-2 are one band of two runs; row 3 shows nothing; row 4 two runs.
  const std::vector<RECT> expected = {{2, 0, 4, 3}, {6, 0, 7, 3}, {0, 4, 1, 5}, {7, 4, 8, 5}};
  // Right and bottom are exclusive: {2, 0, 4, 3} covers columns 2 and 3 of rows 0 to 2. Column 6
  // shows because it is at the threshold, column 7 is just below it, so that run is one pixel
  // wide.
  EXPECT_EQ(shape.Rectangles(), expected);
}

TEST(AlphaShapeTest, ARepaintReadsOnlyItsAreaAndSaysWhetherTheShapeChanged) {
  Picture picture({
      "##..",
      "##..",
  });
  AlphaShape shape;
  ASSERT_TRUE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, {}));
  EXPECT_EQ(shape.Rectangles(), (std::vector<RECT>{{0, 0, 2, 2}})) << "a new size reads the whole picture";
  EXPECT_FALSE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, Whole(picture)));

  picture.Set(3, 1, '#');
  // The area covers columns 0 to 2, and the changed pixel lies in column 3.
  EXPECT_FALSE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, {0, 0, 3, 2}))
      << "a change outside the painted area is not read";
  EXPECT_TRUE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, {3, 1, 4, 2}));
  // The rows were equal and made one band; now row 1 has a second run, so the band splits and the
  // left run appears once for each row.
  EXPECT_EQ(shape.Rectangles(), (std::vector<RECT>{{0, 0, 2, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}}));

  shape.Clear();
  EXPECT_TRUE(shape.Update(picture.Bytes(), picture.Stride(), picture.size, {0, 0, 1, 1}))
      << "after Clear the picture is read whole again";
  // The area given was a single pixel, yet all three rectangles are back.
  EXPECT_EQ(shape.Rectangles().size(), 3u);
}

TEST(AlphaShapeTest, APartOfThePictureGivesWhatShowsThereOrWhatDoesNot) {
  const Picture picture({
      "##..##",
      "##..##",
      "......",
  });
  AlphaShape shape;
  shape.Update(picture.Bytes(), picture.Stride(), picture.size, Whole(picture));
  const RECT part{1, 1, 5, 3};
  // The part holds columns 1 to 4 of rows 1 and 2. The answers are cut to it but keep the
  // picture's coordinates, and between them the two lists cover it exactly.
  EXPECT_EQ(shape.Rectangles(part), (std::vector<RECT>{{1, 1, 2, 2}, {4, 1, 5, 2}}));
  EXPECT_EQ(shape.Rectangles(part, AlphaShape::Pixels::kHidden), (std::vector<RECT>{{2, 1, 4, 2}, {1, 2, 5, 3}}));
  EXPECT_TRUE(shape.Rectangles({4, 2, 9, 9}).empty()) << "clipped to the picture";
}

TEST(AlphaShapeTest, AnEmptyOrTransparentPictureShowsNothing) {
  const Picture clear({"....", "...."});
  AlphaShape shape;
  EXPECT_TRUE(shape.Update(clear.Bytes(), clear.Stride(), clear.size, Whole(clear)));
  EXPECT_TRUE(shape.Rectangles().empty());
  // Nothing showed before and nothing shows now, yet the answer is true: a new size counts as a
  // change by itself. An empty picture may come without pixels.
  EXPECT_TRUE(shape.Update(nullptr, 0, {0, 0}, {}));
  EXPECT_TRUE(shape.Rectangles().empty());
}

}  // namespace
}  // namespace os
