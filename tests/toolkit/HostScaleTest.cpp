// Host windows at the application's scale: their size, their art drawn from
// the rendering of that scale and decoded only while shown, their texts
// inside their boxes, and the conversions between layout and screen pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Image.h"
#include "SApplication.h"
#include "SHostWnd.h"
#include "ScreenScale.h"
#include "ToolkitEnvironment.h"
#include "WindowTypes.h"

namespace toolkit {
namespace {

TEST(ScreenScaleTest, ConvertsBetweenLayoutAndScreenPixels) {
  const struct {
    int percent;
    os::SIZE layout;
    os::SIZE screen;
    os::RECT layoutRect;
    os::RECT screenRect;
    os::POINT screenPoint;
    os::POINT layoutPoint;
  } cases[] = {
      {100, {560, 125}, {560, 125}, {3, 4, 10, 20}, {3, 4, 10, 20}, {7, 9}, {7, 9}},
      {200, {560, 125}, {1120, 250}, {3, 4, 10, 20}, {6, 8, 20, 40}, {7, 9}, {3, 4}},
      {150, {560, 125}, {840, 188}, {3, 4, 10, 21}, {4, 6, 15, 32}, {7, 9}, {4, 6}},
      {125, {250, 309}, {313, 387}, {1, 1, 2, 2}, {1, 1, 3, 3}, {5, 5}, {4, 4}},
      {60, {560, 125}, {336, 75}, {1, 1, 3, 3}, {0, 0, 2, 2}, {3, 3}, {5, 5}},
      {110, {100, 10}, {110, 11}, {10, 10, 20, 20}, {11, 11, 22, 22}, {11, 11}, {10, 10}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.percent);
    const ScreenScale scale(test.percent);
    EXPECT_EQ(scale.ToScreen(test.layout), test.screen);
    EXPECT_EQ(scale.ToScreen(test.layoutRect), test.screenRect);
    EXPECT_EQ(scale.ToLayout(test.screenPoint).x, test.layoutPoint.x);
    EXPECT_EQ(scale.ToLayout(test.screenPoint).y, test.layoutPoint.y);
    EXPECT_EQ(scale.ToLayout(test.screen), test.layout) << "a window's screen size gives its layout size back";
  }
}

class HostScaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { environment_ = new testing_support::ToolkitEnvironment(); }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }
  void TearDown() override {
    host_.reset();
    environment_->App().SetUserScale(100);
  }

  // A shown host of `layout`'s tree, painted; false when it does not show.
  bool Show(const std::string& layout) {
    host_ = std::make_unique<SHostWnd>("LAYOUT:scale_test");
    pugi::xml_document document;
    document.load_string(layout.c_str());
    if (!host_->InitFromXml(document.document_element()) || host_->Create(0, 0, 0, 40, 40, 0, 0) == 0) {
      return false;
    }
    host_->ShowWindow(os::SW_SHOW);
    return Painted();
  }

  bool Painted() {
    return environment_->PumpUntil([&] { return host_->IsWindowVisible() && !host_->Canvas().IsDirty(); }) &&
           (host_->UpdateNow(), true);
  }

  // The premultiplied pixel of the host's picture at a screen pixel.
  std::uint32_t CanvasPixel(int x, int y) const {
    const HostCanvas& canvas = host_->Canvas();
    const unsigned char* row = canvas.Pixels() + static_cast<std::ptrdiff_t>(y) * canvas.Stride();
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }

  // The columns of the screen rectangle `box` in which a pixel differs from `background`.
  std::pair<int, int> InkColumns(const os::RECT& box, std::uint32_t background) const {
    int first = box.right;
    int last = box.left - 1;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        if (CanvasPixel(x, y) != background) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    return {first, last};
  }

  static testing_support::ToolkitEnvironment* environment_;
  std::unique_ptr<SHostWnd> host_;
};

testing_support::ToolkitEnvironment* HostScaleTest::environment_ = nullptr;

constexpr const char* kArtLayout =
    "<soui name=\"scale_test\" width=\"40\" height=\"30\">"
    "<root name=\"wnd\"><img name=\"art\" x=\"10\" y=\"6\" skin=\"fine\"/></root></soui>";

// The art's pixels are its own rendering at the scale, not a stretched
// smaller one: each matches the picture decoded at that size.
TEST_F(HostScaleTest, ArtIsDrawnFromTheRenderingOfTheScale) {
  const auto bytes = environment_->App().LoadResource("image", "fine");
  ASSERT_TRUE(bytes.has_value());
  for (const int percent : {100, 200, 300}) {
    SCOPED_TRACE(percent);
    environment_->App().SetUserScale(percent);
    ASSERT_TRUE(Show(kArtLayout));
    const ScreenScale scale(percent);
    EXPECT_EQ(host_->GetClientSize(), scale.ToScreen(os::SIZE{40, 30}));
    const os::SIZE size = scale.ToScreen(os::SIZE{12, 12});
    const std::shared_ptr<const Image> rendering = Image::Decode(*bytes, size);
    ASSERT_NE(rendering, nullptr);
    const std::vector<std::uint32_t> expected = rendering->ToArgb();
    int differing = 0;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        differing += CanvasPixel(scale.ToScreen(10) + x, scale.ToScreen(6) + y) != expected[y * size.cx + x] ? 1 : 0;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Nothing is decoded before the window first paints, what it drew is kept
// while it is shown, and let go while it is hidden.
TEST_F(HostScaleTest, ArtIsDecodedWhenDrawnAndLetGoWhileTheWindowIsHidden) {
  host_ = std::make_unique<SHostWnd>("LAYOUT:scale_test");
  pugi::xml_document document;
  document.load_string(kArtLayout);
  ASSERT_TRUE(host_->InitFromXml(document.document_element()));
  ASSERT_NE(host_->Create(0, 0, 0, 40, 40, 0, 0), 0u);
  EXPECT_EQ(host_->Canvas().Images().Count(), 0u) << "made, not yet painted";
  host_->ShowWindow(os::SW_SHOW);
  ASSERT_TRUE(Painted());
  EXPECT_EQ(host_->Canvas().Images().Count(), 1u);
  host_->ShowWindow(os::SW_HIDE);
  ASSERT_TRUE(environment_->PumpUntil([&] { return host_->Canvas().Images().Count() == 0; }));
  host_->ShowWindow(os::SW_SHOW);
  host_->GetRoot()->Invalidate();
  ASSERT_TRUE(environment_->PumpUntil([&] { return host_->Canvas().Images().Count() == 1; }));
}

// A text sized to its content keeps every glyph at any scale: its ink is
// that of the same text in a box with room to spare, so nothing is cut off
// at its box's edge (glyphs fall on the screen's pixels, so text is not
// exactly as wide at every scale, and is measured as drawn).
TEST_F(HostScaleTest, TextsStayInsideTheirBoxesAtEveryScale) {
  constexpr std::uint32_t kBackground = 0xFF102030;
  const std::string layout =
      "<soui name=\"scale_test\" width=\"400\" height=\"60\"><root name=\"wnd\" background=\"#102030\">"
      "<text name=\"fitted\" x=\"10\" y=\"5\" fontSize=\"12\" color=\"#FFFFFF\">联系我们：support@emberwatch.invalid</text>"
      "<text name=\"roomy\" x=\"10\" y=\"30\" width=\"380\" fontSize=\"12\" color=\"#FFFFFF\">"
      "联系我们：support@emberwatch.invalid</text>"
      "</root></soui>";
  for (const int percent : {100, 125, 150, 200}) {
    SCOPED_TRACE(percent);
    environment_->App().SetUserScale(percent);
    ASSERT_TRUE(Show(layout));
    const ScreenScale scale(percent);
    const os::RECT fitted = scale.ToScreen(host_->FindChildByName("fitted")->GetWindowRect());
    const os::RECT roomy = scale.ToScreen(host_->FindChildByName("roomy")->GetWindowRect());
    const auto [fittedFirst, fittedLast] = InkColumns(fitted, kBackground);
    const auto [roomyFirst, roomyLast] = InkColumns(roomy, kBackground);
    EXPECT_GT(fittedLast, fittedFirst);
    EXPECT_EQ(fittedLast - fittedFirst, roomyLast - roomyFirst) << "the fitted text's box cut a glyph off";
  }
}

}  // namespace
}  // namespace toolkit
