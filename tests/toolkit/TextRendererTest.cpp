#include "TextRenderer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FontSetup.h"
#include "TestSurface.h"

namespace toolkit {
namespace {

constexpr char kChineseFace[] = "WenQuanYi Micro Hei";
constexpr wchar_t kChineseText[] = L"地狱狂潮";

using Canvas = testing_support::TestSurface;

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// What fontconfig gives for `family`: an object of the best match.
std::string MatchOf(const char* family, const char* object) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string matched;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, object, 0, &name) == FcResultMatch) {
    matched = reinterpret_cast<const char*>(name);
  }
  if (match) {
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return matched;
}

std::string FamilyMatching(const char* family) { return MatchOf(family, FC_FAMILY); }

// How many mappings of `file` this process holds.
int MappingsOf(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    count += line.ends_with(" " + file) ? 1 : 0;
  }
  return count;
}

int OpenFiles() {
  const std::filesystem::directory_iterator files("/proc/self/fd");
  return static_cast<int>(std::distance(begin(files), end(files)));
}

TEST(FontSetupTest, YaHeiNamesReachTheInstalledChineseFace) {
  ASSERT_TRUE(SetUpFonts());
  EXPECT_TRUE(SetUpFonts());
  for (const char* alias : {"微软雅黑", "Microsoft YaHei", "Microsoft YaHei UI"}) {
    EXPECT_EQ(FamilyMatching(alias), kChineseFace) << alias;
  }
  EXPECT_NE(FamilyMatching("DejaVu Sans"), kChineseFace);
}

TEST(FontSetupTest, PangoShowsChineseInTheDefaultFaceWithoutMissingGlyphs) {
  ASSERT_TRUE(SetUpFonts());
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);
  PangoFontDescription* description = pango_font_description_from_string(Font{}.face.c_str());
  pango_font_description_set_absolute_size(description, Font{}.size * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, "地狱狂潮", -1);

  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  EXPECT_GT(width, 0);
  PangoFont* font = pango_font_map_load_font(fontMap, context, description);
  ASSERT_NE(font, nullptr);
  PangoFontDescription* loaded = pango_font_describe(font);
  EXPECT_STREQ(pango_font_description_get_family(loaded), kChineseFace);

  pango_font_description_free(loaded);
  g_object_unref(font);
  g_object_unref(layout);
  pango_font_description_free(description);
  g_object_unref(context);
  g_object_unref(fontMap);
}

// HarfBuzz maps a font file whole for shaping; FreeType reads what it
// draws from it instead of mapping it a second time.
TEST(FontSetupTest, DrawnChineseTextMapsItsFontFileOnce) {
  ASSERT_TRUE(SetUpFonts());
  Canvas canvas(120, 30);
  TextRenderer::Draw(canvas.Context(), kChineseText, Font{}, Color{255, 255, 255, 255}, {0, 0, 120, 30}, TextFormat{});
  ASSERT_GT(canvas.InkBounds().Width(), 0);
  const std::string file = MatchOf(kChineseFace, FC_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(MappingsOf(file), 1);
}

TEST(FontSetupTest, FreeTypeOpensFacesThroughReadsAndClosesTheirFiles) {
  const std::string file = MatchOf(kChineseFace, FC_FILE);
  ASSERT_FALSE(file.empty());
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  const int openBefore = OpenFiles();
  const int mappedBefore = MappingsOf(file);

  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
  EXPECT_GT(face->num_glyphs, 1000);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
  EXPECT_EQ(FT_Load_Char(face, U'地', FT_LOAD_RENDER), 0);
  EXPECT_GT(face->glyph->bitmap.width, 0u);
  EXPECT_EQ(MappingsOf(file), mappedBefore);
  FT_Done_Face(face);
  EXPECT_EQ(OpenFiles(), openBefore);

  // A face the file does not hold, a file that is not a font, and no file:
  // each fails with nothing left open.
  face = nullptr;
  EXPECT_NE(FT_New_Face(library, file.c_str(), 99, &face), 0);
  EXPECT_NE(FT_New_Face(library, "/proc/self/status", 0, &face), 0);
  EXPECT_NE(FT_New_Face(library, "/nonexistent/font.ttf", 0, &face), 0);
  EXPECT_EQ(OpenFiles(), openBefore);
  FT_Done_FreeType(library);
}

TEST(TextRendererTest, MeasureGrowsWithTextSizeAndLines) {
  const Font font;
  const os::SIZE empty = TextRenderer::Measure(L"", font);
  EXPECT_EQ(empty.cx, 0);
  EXPECT_GT(empty.cy, 0);

  const os::SIZE word = TextRenderer::Measure(L"Ember", font);
  const os::SIZE longer = TextRenderer::Measure(L"Emberwatch", font);
  EXPECT_GT(word.cx, 0);
  EXPECT_GT(longer.cx, word.cx);
  EXPECT_EQ(longer.cy, word.cy);
  EXPECT_GT(TextRenderer::Measure(L"Ember", Font{.size = 30}).cx, word.cx);

  const std::wstring sentence = L"one two three four five six seven";
  const os::SIZE single = TextRenderer::Measure(sentence, font);
  const os::SIZE wrapped = TextRenderer::Measure(sentence, font, 80);
  EXPECT_LE(wrapped.cx, 80);
  EXPECT_GE(wrapped.cy, 3 * single.cy);
  EXPECT_EQ(TextRenderer::Measure(L"one\ntwo", font).cy, 2 * single.cy);

  const os::SIZE chinese = TextRenderer::Measure(kChineseText, font);
  EXPECT_GE(chinese.cx, 4 * font.size * 3 / 4);
}

TEST(TextRendererTest, MeasuresAlikeOnEveryThreadAndAfterDrawing) {
  const Font font{.size = 20, .weight = 700};
  const os::SIZE here = TextRenderer::Measure(L"Helltide 地狱狂潮", font);
  Canvas canvas(200, 40);
  TextRenderer::Draw(canvas.Context(), L"Helltide", font, Color{}, {0, 0, 200, 40}, TextFormat{});
  EXPECT_EQ(TextRenderer::Measure(L"Helltide 地狱狂潮", font), here);
  os::SIZE there;
  std::thread([&] { there = TextRenderer::Measure(L"Helltide 地狱狂潮", font); }).join();
  EXPECT_EQ(there, here);
}

TEST(TextRendererTest, ChineseTextLeavesInk) {
  Canvas canvas(120, 30);
  TextRenderer::Draw(canvas.Context(), kChineseText, Font{}, Color{255, 255, 255, 255}, {0, 0, 120, 30}, TextFormat{});
  const os::RECT ink = canvas.InkBounds();
  EXPECT_GE(ink.Width(), 4 * Font{}.size * 3 / 4);
  EXPECT_GE(ink.Height(), Font{}.size / 2);
}

TEST(TextRendererTest, PixelsTakeTheAskedColourInGreyAntialiasing) {
  struct Case {
    Color color;
    double alpha;
    int expectedAlpha;
  };
  const Case cases[] = {
      {Color{200, 40, 90, 255}, 1.0, 255},
      {Color{255, 255, 255, 255}, 1.0, 255},
      {Color{10, 200, 30, 255}, 0.5, 128},
      {Color{10, 200, 30, 128}, 1.0, 128},
  };
  for (const Case& test : cases) {
    Canvas canvas(200, 60);
    TextRenderer::Draw(canvas.Context(), L"Hell 地狱", Font{.size = 40, .weight = 700}, test.color, {0, 0, 200, 60},
                       TextFormat{}, test.alpha);
    int maxAlpha = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const std::uint32_t pixel = canvas.Pixel(x, y);
        const int alpha = Channel(pixel, 24);
        maxAlpha = std::max(maxAlpha, alpha);
        // Greyscale coverage scales all channels alike; subpixel colour fringes would not.
        if (alpha >= 64) {
          EXPECT_NEAR(Channel(pixel, 16) * 255 / alpha, test.color.r, 4) << std::hex << pixel;
          EXPECT_NEAR(Channel(pixel, 8) * 255 / alpha, test.color.g, 4) << std::hex << pixel;
          EXPECT_NEAR(Channel(pixel, 0) * 255 / alpha, test.color.b, 4) << std::hex << pixel;
        }
      }
    }
    EXPECT_NEAR(maxAlpha, test.expectedAlpha, 1);
  }
}

TEST(TextRendererTest, AlignsTheTextInTheBox) {
  const os::RECT box{20, 10, 320, 90};
  const Font font{.size = 20};
  struct Case {
    HAlign horizontal;
    VAlign vertical;
  };
  const Case cases[] = {
      {HAlign::kLeft, VAlign::kTop},     {HAlign::kCenter, VAlign::kCenter}, {HAlign::kRight, VAlign::kBottom},
      {HAlign::kCenter, VAlign::kTop},   {HAlign::kRight, VAlign::kCenter},  {HAlign::kLeft, VAlign::kBottom},
  };
  const int lineHeight = TextRenderer::Measure(L"Emberwatch", font).cy;
  for (const bool multiLine : {false, true}) {
    for (const Case& test : cases) {
      Canvas canvas(340, 100);
      TextRenderer::Draw(canvas.Context(), L"Emberwatch", font, Color{}, box,
                         TextFormat{test.horizontal, test.vertical, multiLine});
      const os::RECT ink = canvas.InkBounds();
      const int left = ink.left - box.left;
      const int right = box.right - ink.right;
      const int top = ink.top - box.top;
      const int bottom = box.bottom - ink.bottom;
      const std::string where = "case " + std::to_string(&test - cases) + (multiLine ? " multi-line" : "");
      ASSERT_FALSE(ink.IsEmpty()) << where;
      switch (test.horizontal) {
        case HAlign::kLeft:
          EXPECT_LE(left, 3) << where;
          break;
        case HAlign::kCenter:
          EXPECT_NEAR(left, right, 3) << where;
          break;
        case HAlign::kRight:
          EXPECT_LE(right, 3) << where;
          break;
      }
      switch (test.vertical) {
        case VAlign::kTop:
          EXPECT_LT(top, lineHeight / 2) << where;
          EXPECT_GT(bottom, box.Height() - lineHeight) << where;
          break;
        case VAlign::kCenter:
          EXPECT_NEAR(top, bottom, lineHeight / 3) << where;
          break;
        case VAlign::kBottom:
          EXPECT_LT(bottom, lineHeight / 2) << where;
          EXPECT_GT(top, box.Height() - lineHeight) << where;
          break;
      }
    }
  }
}

TEST(TextRendererTest, MultiLineWrapsAtTheBoxAndSingleLineIsClipped) {
  const std::wstring sentence = L"one two three four five six seven eight";
  const os::RECT box{10, 10, 110, 190};
  const int lineHeight = TextRenderer::Measure(sentence, Font{}).cy;

  Canvas single(200, 200);
  TextRenderer::Draw(single.Context(), sentence, Font{}, Color{}, box, TextFormat{});
  const os::RECT singleInk = single.InkBounds();
  EXPECT_EQ(os::Intersect(singleInk, box), singleInk);
  EXPECT_GE(singleInk.right, box.right - 1);
  EXPECT_LE(singleInk.Height(), lineHeight);

  Canvas multi(200, 200);
  TextRenderer::Draw(multi.Context(), sentence, Font{}, Color{}, box, TextFormat{.multiLine = true});
  const os::RECT multiInk = multi.InkBounds();
  EXPECT_EQ(os::Intersect(multiInk, box), multiInk);
  EXPECT_GT(multiInk.Height(), 2 * lineHeight);
}

TEST(TextRendererTest, UnderlineAddsInkBelowTheLetters) {
  Canvas plain(100, 40);
  Canvas underlined(100, 40);
  TextRenderer::Draw(plain.Context(), L"ace", Font{.size = 20}, Color{}, {0, 0, 100, 40}, TextFormat{});
  TextRenderer::Draw(underlined.Context(), L"ace", Font{.size = 20, .underline = true}, Color{}, {0, 0, 100, 40},
                     TextFormat{});
  EXPECT_GT(underlined.InkBounds().bottom, plain.InkBounds().bottom);
}

}  // namespace
}  // namespace toolkit
