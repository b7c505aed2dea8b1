/*
 * Checks decoding of PNG and icon bytes, and drawing of the result, against pictures built in
 * memory. PngOf paints a test surface and encodes it, IconOf wraps such PNGs in an icon directory,
 * and the tests pass the bytes to Image::Decode. A refused input gives a null image, so tests that
 * go on to use an image assert that first. Pictures use a few pure colours, which lets a single
 * pixel show which source pixel or which icon picture was used.
 */
#include "Image.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TestSurface.h"

namespace toolkit {
namespace {

// Pixels are 0xAARRGGBB, with alpha in the top byte.
constexpr std::uint32_t kRed = 0xffff0000;
constexpr std::uint32_t kGreen = 0xff00ff00;
constexpr std::uint32_t kBlue = 0xff0000ff;
constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kClear = 0x00000000;

using Canvas = testing_support::TestSurface;

// A PNG whose pixels, row by row, are `pixels`.
std::string PngOf(int width, int height, const std::vector<std::uint32_t>& pixels,
                  cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  // `pixels` must hold at least width * height values. In a picture 3 wide, the pixel at x 1, y 1
  // is number 1 * 3 + 1 = 4.
  Canvas canvas(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      canvas.SetPixel(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
    }
  }
  return canvas.ToPng();
}

// Red | green over blue | white.
std::string QuadrantsPng() { return PngOf(2, 2, {kRed, kGreen, kBlue, kWhite}); }

// A square PNG of one colour.
std::string SquarePng(int side, std::uint32_t pixel) {
  return PngOf(side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side * side), pixel));
}

// Writes the low byte first: 0x0102 with a count of 2 becomes 02 01. Bytes of the value beyond
// `count` are dropped.
void AppendLittleEndian(std::string& bytes, std::size_t value, int count) {
  for (int i = 0; i < count; ++i, value >>= 8) {
    bytes.push_back(static_cast<char>(value & 0xff));
  }
}

// An icon file holding `pictures` in that order, as the build makes them.
std::string IconOf(const std::vector<std::string>& pictures) {
  // The length is given because the literal contains zero bytes, which would otherwise end the
  // string at once.
  std::string icon("\0\0\1\0", 4);
  AppendLittleEndian(icon, pictures.size(), 2);
  // Picture data starts after the 6-byte header and one 16-byte entry per picture, so with three
  // pictures the first offset is 6 + 48 = 54.
  std::size_t offset = 6 + 16 * pictures.size();
  for (const std::string& picture : pictures) {
    icon += std::string("\0\0\0\0\1\0\x20\0", 8);  // size unused, one plane, 32 bits
    AppendLittleEndian(icon, picture.size(), 4);
    AppendLittleEndian(icon, offset, 4);
    offset += picture.size();
  }
  // The data must follow in the same order as the entries, since the offsets were summed in that
  // order.
  for (const std::string& picture : pictures) {
    icon += picture;
  }
  return icon;
}

// Red at 8 pixels, green at 16, blue at 32, stored out of order.
std::string ThreeSizeIcon() { return IconOf({SquarePng(16, kGreen), SquarePng(32, kBlue), SquarePng(8, kRed)}); }

// Compares channel by channel, because a difference of one in a high channel would be huge if the
// whole pixels were subtracted.
void ExpectNearArgb(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (const int shift : {24, 16, 8, 0}) {
    EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xff), static_cast<int>((expected >> shift) & 0xff), tolerance)
        << std::hex << "pixel " << actual << " expected " << expected;
  }
}

// The last pixel is half transparent. PNG stores colour not multiplied by alpha while cairo's
// ARGB32 holds it multiplied, so the conversions may round; hence the tolerance of 1.
TEST(ImageTest, PngRoundTripKeepsSizeAndPixels) {
  const std::vector<std::uint32_t> pixels{kRed, kGreen, kBlue, kClear, kWhite, 0x80402000};
  const auto image = Image::Decode(PngOf(3, 2, pixels));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 3);
  EXPECT_EQ(image->Height(), 2);
  EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_ARGB32);
  const std::vector<std::uint32_t> decoded = image->ToArgb();
  // The sizes must match before the loop, which indexes both vectors.
  ASSERT_EQ(decoded.size(), pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ExpectNearArgb(decoded[i], pixels[i], 1);
  }
}

// RGB24 leaves the top byte unused, so the zeros there must come back as 0xff. Opaque colours need
// no alpha conversion, which is why the comparison is exact.
TEST(ImageTest, PngWithoutAlphaBecomesOpaqueArgb) {
  const std::string png = PngOf(2, 1, {0x00112233, 0x00445566}, CAIRO_FORMAT_RGB24);
  const auto image = Image::Decode(png);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_ARGB32);
  EXPECT_EQ(image->ToArgb(), (std::vector<std::uint32_t>{0xff112233, 0xff445566}));
}

// A size of zero by zero keeps the picture's own 2 by 2. One zero side is filled in, so 8 by 0
// gives 8 by 8, and with both sides given the picture may change shape, as in 12 by 4. The corners
// must keep their exact colours, so scaling may not fade the edges into transparency.
TEST(ImageTest, PngScalesToTheRequestedSize) {
  struct Case {
    os::SIZE requested;
    os::SIZE expected;
  };
  const Case cases[] = {
      {{0, 0}, {2, 2}}, {{8, 8}, {8, 8}}, {{8, 0}, {8, 8}}, {{0, 4}, {4, 4}}, {{12, 4}, {12, 4}},
  };
  for (const Case& test : cases) {
    const auto image = Image::Decode(QuadrantsPng(), test.requested);
    ASSERT_NE(image, nullptr);
    const int width = image->Width();
    const int height = image->Height();
    EXPECT_EQ((os::SIZE{width, height}), test.expected);
    const std::vector<std::uint32_t> pixels = image->ToArgb();
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(width - 1, 0), kGreen);
    EXPECT_EQ(at(0, height - 1), kBlue);
    EXPECT_EQ(at(width - 1, height - 1), kWhite);
  }
}

// A picture must cover the request on both axes: 8 by 17 takes the 32-pixel one, since 16 is too
// low. The choice is then scaled, so 12 by 12 comes from the 16-pixel picture. When nothing is
// large enough, as for 48, or no size is asked for, the largest picture is used.
TEST(ImageTest, IconTakesTheSmallestPictureThatCoversTheRequestedSize) {
  struct Case {
    os::SIZE requested;
    os::SIZE expected;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {{0, 0}, {32, 32}, kBlue},    {{16, 16}, {16, 16}, kGreen}, {{8, 8}, {8, 8}, kRed},
      {{12, 12}, {12, 12}, kGreen}, {{4, 4}, {4, 4}, kRed},       {{20, 0}, {20, 20}, kBlue},
      {{48, 48}, {48, 48}, kBlue},  {{8, 17}, {8, 17}, kBlue},
  };
  const std::string icon = ThreeSizeIcon();
  for (const Case& test : cases) {
    const auto image = Image::Decode(icon, test.requested);
    ASSERT_NE(image, nullptr) << test.requested.cx << "x" << test.requested.cy;
    EXPECT_EQ((os::SIZE{image->Width(), image->Height()}), test.expected);
    // Each picture has one colour, so the first pixel tells which one was chosen.
    EXPECT_EQ(image->ToArgb()[0], test.colour) << test.requested.cx << "x" << test.requested.cy;
  }
}

// The readable picture stands between plain text and a PNG cut after its 8-byte signature, so a
// bad entry may not end the search on its own.
TEST(ImageTest, IconSkipsPicturesItCannotRead) {
  const std::string icon = IconOf({"not a picture", SquarePng(16, kGreen), std::string(QuadrantsPng()).substr(0, 8)});
  const auto image = Image::Decode(icon, {8, 8});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->ToArgb()[0], kGreen);
}

TEST(ImageTest, RefusesWhatItCannotOrMustNotDecode) {
  const std::string png = QuadrantsPng();
  std::string badHeader = png;
  // The 8-byte signature and the 4-byte chunk length come first, so the type fills bytes 12 to 15.
  badHeader[13] = 'X';  // the IHDR chunk type
  const std::string icon = IconOf({png});
  std::string iconRunningPastItsEnd = icon;
  // The entry starts at byte 6 and its byte count at 6 + 8 = 14. Byte 17 is therefore the highest
  // of the four, and the count grows to at least 0x7f000000.
  iconRunningPastItsEnd[17] = '\x7f';  // the top byte of the picture's byte count
  std::string iconWithMoreEntriesThanBytes = icon;
  // Byte 4 is the low byte of the entry count. Sixteen entries would need a directory of 6 + 16 *
  // 16 = 262 bytes.
  iconWithMoreEntriesThanBytes[4] = '\x10';
  struct Case {
    std::string name;
    std::string bytes;
    os::SIZE size;
  };
  // An empty size asks for the picture's own size. The side limit applies both to the size in the
  // file and to the requested one. The input over the byte limit is an intact PNG padded to
  // exactly one byte too many, so its length is the reason for refusal.
  const Case cases[] = {
      {"empty", "", {}},
      {"garbage", "this is not a picture", {}},
      {"png signature only", png.substr(0, 8), {}},
      {"truncated png", png.substr(0, png.size() / 2), {}},
      {"png with a broken header", badHeader, {}},
      {"png wider than allowed", PngOf(Image::kMaxSide + 1, 1, std::vector<std::uint32_t>(Image::kMaxSide + 1)), {}},
      {"png scaled beyond the limit", png, {Image::kMaxSide + 1, 10}},
      {"negative size", png, {-1, 10}},
      {"input over the byte limit", png + std::string(Image::kMaxInputBytes + 1 - png.size(), '\0'), {}},
      {"svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>)", {}},
      {"icon without pictures", IconOf({}), {}},
      {"icon of no png", IconOf({"BM not a png"}), {}},
      {"icon whose picture runs past its end", iconRunningPastItsEnd, {}},
      {"icon with more entries than bytes", iconWithMoreEntriesThanBytes, {}},
      {"icon scaled beyond the limit", icon, {Image::kMaxSide + 1, 10}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Image::Decode(test.bytes, test.size), nullptr) << test.name;
  }
}

// The limit is inclusive: padding to exactly kMaxInputBytes is accepted, one byte less than the
// refused case above.
TEST(ImageTest, AcceptsInputUpToTheByteLimit) {
  const std::string png = QuadrantsPng();
  // Bytes after the end chunk are never read; only the limit counts them.
  EXPECT_NE(Image::Decode(png + std::string(Image::kMaxInputBytes - png.size(), '\0')), nullptr);
}

// Red, green, blue, white from left to right.
std::shared_ptr<const Image> StripeImage() { return Image::Decode(PngOf(4, 1, {kRed, kGreen, kBlue, kWhite})); }

// Right and bottom edges are exclusive, so the source {1, 0, 2, 1} is the green pixel alone. A
// smoothing filter that sampled its neighbours would mix in red or blue near the target's edges,
// and one that faded out would mix in transparency. Pixels outside the target must stay clear.
TEST(ImageTest, DrawStretchesOnlyTheSourcePartWithoutBleeding) {
  const auto image = StripeImage();
  ASSERT_NE(image, nullptr);
  for (const Image::Filter filter : {Image::Filter::kNearest, Image::Filter::kGood, Image::Filter::kBest}) {
    Canvas canvas(16, 16);
    const os::RECT target{2, 3, 14, 13};
    image->Draw(canvas.Context(), {1, 0, 2, 1}, target, filter);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(canvas.Pixel(x, y), target.Contains({x, y}) ? kGreen : kClear)
            << "filter " << static_cast<int>(filter) << " at " << x << "," << y;
      }
    }
  }
}

// Two source pixels over 20 columns take 10 each, so the colour changes between columns 9 and 10.
TEST(ImageTest, DrawSplitsATwoPixelSourceAcrossTheTarget) {
  const auto image = StripeImage();
  ASSERT_NE(image, nullptr);
  Canvas canvas(20, 10);
  image->Draw(canvas.Context(), {1, 0, 3, 1}, {0, 0, 20, 10}, Image::Filter::kNearest);
  EXPECT_EQ(canvas.Pixel(0, 5), kGreen);
  EXPECT_EQ(canvas.Pixel(9, 5), kGreen);
  EXPECT_EQ(canvas.Pixel(10, 5), kBlue);
  EXPECT_EQ(canvas.Pixel(19, 5), kBlue);
}

TEST(ImageTest, DrawClipsTheSourceToTheImageAndAppliesAlpha) {
  const auto image = StripeImage();
  ASSERT_NE(image, nullptr);
  Canvas canvas(8, 4);
  image->Draw(canvas.Context(), {3, -5, 10, 5}, {0, 0, 8, 4}, Image::Filter::kNearest, 0.5);
  ExpectNearArgb(canvas.Pixel(0, 0), 0x80808080, 1);
  ExpectNearArgb(canvas.Pixel(7, 3), 0x80808080, 1);

  // Neither call may draw: the first source starts at x 4, just past the last column, and the
  // second target has no width, as its left and right are both 2.
  Canvas untouched(4, 4);
  image->Draw(untouched.Context(), {4, 0, 8, 1}, {0, 0, 4, 4});
  image->Draw(untouched.Context(), {0, 0, 4, 1}, {2, 2, 2, 4});
  EXPECT_EQ(untouched.Pixel(2, 2), kClear);
}

}  // namespace
}  // namespace toolkit
