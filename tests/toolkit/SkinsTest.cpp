/*
 * Draws image lists, image frames and skin groups into small transparent pictures and checks
 * single pixels, sizes and state counts. The source pictures are generated as blocks of distinct
 * colours, so a pixel's colour tells which block of the source it came from. SkinResources pairs
 * those pictures with an index and a skin table, and the suite builds one application environment
 * over them. Tests then fetch skins by name through Skin(), draw them on a Canvas and read the
 * result with At(). Two tests make their own skin objects instead, to change attributes or leave
 * out the image.
 */
#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Color.h"
#include "EmbeddedFiles.h"
#include "HostCanvas.h"
#include "ISkinObj.h"
#include "SApplication.h"
#include "SSkinGroup.h"
#include "SSkinImgFrame.h"
#include "SSkinImgList.h"
#include "TestSurface.h"
#include "ToolkitEnvironment.h"

namespace toolkit {
namespace {

constexpr Color kClear{0, 0, 0, 0};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
// These two must match the skin table: colorPushDown "#008000" is 0, 128, 0 and the colorNormal of
// lost_item, "#C86432", is 200, 100, 50.
constexpr Color kPushDownColor{0, 128, 0, 255};
constexpr Color kFallbackColor{200, 100, 50, 255};

// A distinct opaque colour per block of the test pictures.
Color Tone(int index) {
  // The highest index in use is 26, the last block of the "frames" picture, which gives 244, 32,
  // 130. Larger pictures must keep each channel within 0 to 255, or the casts wrap and tones may
  // no longer be distinct.
  return {static_cast<std::uint8_t>(10 + 9 * index), static_cast<std::uint8_t>(240 - 8 * index),
          static_cast<std::uint8_t>(5 * index), 255};
}

// A PNG of `columns` x `rows` blocks, each `block` pixels, coloured with
// Tone(first), Tone(first + 1), ... row by row.
std::string BlocksPng(int columns, int rows, os::SIZE block, int first = 0) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * block.cx, rows * block.cy);
  cairo_t* cr = cairo_create(surface);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      SetSourceColor(cr, Tone(first + row * columns + column));
      cairo_rectangle(cr, column * block.cx, row * block.cy, block.cx, block.cy);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // cairo hands over the PNG in pieces, so each call has to append to what came before. The
        // closure is the address of `bytes`.
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  // The surface is released only after the write above has read its pixels; destroying the drawing
  // context earlier did not end it, as the surface has its own reference.
  cairo_surface_destroy(surface);
  return bytes;
}

// Two pixels, red then blue, to tell the filters apart when stretched.
std::string HalvesPng() {
  testing_support::TestSurface halves(2, 1);
  halves.SetPixel(0, 0, 0xFFFF0000);
  halves.SetPixel(1, 0, 0xFF0000FF);
  return halves.ToPng();
}

// Skins refer to the pictures by the names given here, and the file paths have to equal those
// listed in SkinResources.
const std::string kIndex = R"(<resources>
  <uidef name="xml_init" file="uidef/init.xml"/>
  <image name="states" file="image/states.png"/>
  <image name="states_v" file="image/states_v.png"/>
  <image name="frame" file="image/frame.png"/>
  <image name="frames" file="image/frames.png"/>
  <image name="halves" file="image/halves.png"/>
</resources>)";

// The group names skins declared after it, as a skin table may.
const std::string kUidef = R"(<uidef>
  <skin>
    <group name="menu_item" hover="item_hover" colorNormal="#FF0000" colorPushDown="#008000"/>
    <group name="lost_item" normal="no_such_skin" colorNormal="#C86432"/>
    <group name="loop_a" normal="loop_b" colorNormal="#FF0000"/>
    <group name="loop_b" normal="loop_a"/>
    <imglist name="list" src="states" states="4"/>
    <imglist name="list_v" src="image:states_v" states="4" vertical="1"/>
    <imgframe name="item_hover" src="frame" margin="2" filter="good"/>
    <imgframe name="frames" src="frames" states="2" margin="2,2,2,2"/>
    <imglist name="halves_nearest" src="halves" filter="nearest"/>
    <imglist name="halves_good" src="halves" filter="good"/>
  </skin>
</uidef>)";

// The test's resources: block pictures made above and a UI definition with
// one skin of each kind.
class SkinResources {
 public:
  // The order of the contents fixes the indexes used for the files, so a new picture belongs at
  // the end or the indexes must move with it. The pictures measure 12 x 2, 3 x 8, 6 x 6, 12 x 6
  // and 2 x 1 pixels. Blocks of "frames" start at tone 9, so none shares a colour with the nine
  // blocks of "frame".
  SkinResources()
      : contents_{kIndex,
                  kUidef,
                  BlocksPng(4, 1, {3, 2}),
                  BlocksPng(1, 4, {3, 2}),
                  BlocksPng(3, 3, {2, 2}),
                  BlocksPng(6, 3, {2, 2}, 9),
                  HalvesPng()},
        files_{{{"index.xml", contents_[0]},
                {"uidef/init.xml", contents_[1]},
                {"image/states.png", contents_[2]},
                {"image/states_v.png", contents_[3]},
                {"image/frame.png", contents_[4]},
                {"image/frames.png", contents_[5]},
                {"image/halves.png", contents_[6]}}} {}

  EmbeddedFiles Files() const { return files_; }

 private:
  // Must stay declared before files_: members are initialised in declaration order, and files_ is
  // built from these elements.
  std::vector<std::string> contents_;
  std::vector<EmbeddedFile> files_;
};

// A transparent picture to draw skins into.
class Canvas {
 public:
  // The picture is sized first because the cairo context is created on the surface it has after
  // that.
  explicit Canvas(os::SIZE size) {
    canvas_.Resize(size);
    cr_ = cairo_create(canvas_.Surface());
  }
  // Runs before the members are destroyed, so the context goes while canvas_ still exists.
  ~Canvas() { cairo_destroy(cr_); }
  // A copy would hold the same cr_ and destroy it a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Draw(const ISkinObj& skin, const os::RECT& rect, int state, double alpha = 1.0) {
    skin.Draw(cr_, rect, state, alpha);
    // Completes any drawing cairo still has pending, so that a following At() reads the finished
    // pixels.
    cairo_surface_flush(canvas_.Surface());
  }
  Color At(int x, int y) const { return testing_support::ToolkitEnvironment::PixelAt(canvas_, x, y); }

 private:
  HostCanvas canvas_;
  cairo_t* cr_ = nullptr;
};

class SkinsTest : public ::testing::Test {
 protected:
  // The environment is built from the files of resources_, so the resources come first here and go
  // last in TearDownTestSuite. Both are shared by the suite's tests.
  static void SetUpTestSuite() {
    resources_ = new SkinResources;
    environment_ = new testing_support::ToolkitEnvironment(resources_->Files());
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
    delete resources_;
    resources_ = nullptr;
  }

  // A fatal failure here makes gtest skip the test's body, so no test runs on an environment that
  // failed to start.
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }

  static std::shared_ptr<const ISkinObj> Skin(std::string_view name) {
    std::shared_ptr<const ISkinObj> skin = environment_->App().Definition().GetSkin(name);
    EXPECT_NE(skin, nullptr) << name;
    return skin;
  }

  static SkinResources* resources_;
  static testing_support::ToolkitEnvironment* environment_;
};

SkinResources* SkinsTest::resources_ = nullptr;
testing_support::ToolkitEnvironment* SkinsTest::environment_ = nullptr;

TEST_F(SkinsTest, ImageListsStretchTheCellOfTheState) {
  struct Case {
    std::string_view skin;
    int state;
    int cell;
  };
  // With four states the cells are 0 to 3. A state outside that range takes the nearest cell: 7
  // draws cell 3 and -1 draws cell 0.
  const Case cases[] = {
      {"list", 0, 0},   {"list", 2, 2},   {"list", 3, 3},   {"list", 4, 3},   {"list", 7, 3},
      {"list", -1, 0},  {"list_v", 1, 1}, {"list_v", 2, 2}, {"list_v", 9, 3},
  };
  const os::RECT rect{5, 5, 35, 25};
  for (const Case& c : cases) {
    Canvas canvas({40, 30});
    canvas.Draw(*Skin(c.skin), rect, c.state);
    // The first and last points are opposite corners of the rectangle. Its right and bottom edges
    // are exclusive, so 35, 25 gives 34, 24 as the last pixel covered.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{20, 15}, std::pair{34, 24}}) {
      EXPECT_EQ(canvas.At(x, y), Tone(c.cell)) << c.skin << " state " << c.state << " at " << x << "," << y;
    }
    EXPECT_EQ(canvas.At(4, 4), kClear) << c.skin;
    EXPECT_EQ(canvas.At(35, 25), kClear) << c.skin;
  }
}

TEST_F(SkinsTest, SkinsMeasureOneCellAndCountTheirStates) {
  struct Case {
    std::string_view skin;
    os::SIZE size;
    int states;
  };
  // Sizes are those of one state's cell: 12 x 2 over four columns and 3 x 8 over four rows both
  // give 3 x 2, and 12 x 6 over two states gives 6 x 6. Groups report four states whatever they
  // hold, and a size of zero when no skin can be measured.
  const Case cases[] = {
      {"list", {3, 2}, 4},        {"list_v", {3, 2}, 4}, {"item_hover", {6, 6}, 1},
      {"frames", {6, 6}, 2},      {"menu_item", {6, 6}, 4},  // its first skin: the hover frame
      {"lost_item", {0, 0}, 4},   {"loop_a", {0, 0}, 4},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<const ISkinObj> skin = Skin(c.skin);
    EXPECT_EQ(skin->GetSkinSize(), c.size) << c.skin;
    EXPECT_EQ(skin->GetStates(), c.states) << c.skin;
  }
}

TEST_F(SkinsTest, AlphaMultipliesEveryKind) {
  for (const std::string_view name : {"list", "item_hover", "menu_item"}) {
    Canvas canvas({10, 10});
    canvas.Draw(*Skin(name), {0, 0, 10, 10}, kSkinNormal, 0.5);
    // Half of 255 is 127.5, so either rounding passes. The three names cover an image list, a
    // frame and a group that draws a plain colour.
    EXPECT_NEAR(canvas.At(5, 5).a, 128, 1) << name;
  }
}

TEST_F(SkinsTest, FilterDecidesHowCellsStretch) {
  // Two source pixels over 20 make the border fall between x = 9 and x = 10. Nearest keeps both
  // sides pure, while the smooth filter blends the colours there.
  Canvas nearest({20, 1});
  nearest.Draw(*Skin("halves_nearest"), {0, 0, 20, 1}, kSkinNormal);
  EXPECT_EQ(nearest.At(9, 0), kRed);
  EXPECT_EQ(nearest.At(10, 0), kBlue);

  Canvas smooth({20, 1});
  smooth.Draw(*Skin("halves_good"), {0, 0, 20, 1}, kSkinNormal);
  EXPECT_NE(smooth.At(9, 0), kRed);
  EXPECT_NE(smooth.At(10, 0), kBlue);
}

// Frame blocks are numbered row by row: 0 1 2 / 3 4 5 / 6 7 8.
TEST_F(SkinsTest, FramesKeepCornersAndStretchEdgesAndMiddle) {
  struct Probe {
    int x;
    int y;
    int block;
  };
  // The rectangle is 41 x 40 with margins of 2, so the columns split at x = 12 and 49 and the rows
  // at y = 22 and 58. Probes sit on both sides of these borders, where an error of one pixel would
  // show.
  const Probe probes[] = {
      {10, 20, 0}, {11, 21, 0}, {12, 20, 1}, {29, 21, 1}, {48, 20, 1}, {49, 21, 2}, {50, 20, 2},
      {10, 22, 3}, {11, 40, 3}, {12, 22, 4}, {30, 40, 4}, {48, 57, 4}, {49, 22, 5}, {50, 57, 5},
      {10, 58, 6}, {11, 59, 6}, {12, 58, 7}, {48, 59, 7}, {49, 58, 8}, {50, 59, 8},
  };
  Canvas canvas({60, 70});
  canvas.Draw(*Skin("item_hover"), {10, 20, 51, 60}, kSkinNormal);
  for (const Probe& probe : probes) {
    EXPECT_EQ(canvas.At(probe.x, probe.y), Tone(probe.block)) << probe.x << "," << probe.y;
  }
  EXPECT_EQ(canvas.At(9, 20), kClear);
  EXPECT_EQ(canvas.At(51, 59), kClear);
  EXPECT_EQ(canvas.At(50, 60), kClear);
}

TEST_F(SkinsTest, FramesCutTheirStateBeforeTheGrid) {
  // The second cell of "frames" starts at block 3 of its first row: blocks 9 + 3 ...
  Canvas canvas({30, 30});
  // The picture is six blocks wide, so going down one row adds 6: the middle of the second cell is
  // 9 + 6 + 4 and its bottom-right corner 9 + 12 + 5.
  canvas.Draw(*Skin("frames"), {0, 0, 30, 30}, 1);
  EXPECT_EQ(canvas.At(1, 1), Tone(9 + 3));
  EXPECT_EQ(canvas.At(28, 0), Tone(9 + 5));
  EXPECT_EQ(canvas.At(15, 15), Tone(9 + 6 + 4));
  EXPECT_EQ(canvas.At(29, 29), Tone(9 + 12 + 5));
}

TEST_F(SkinsTest, FramesSmallerThanTheirMarginsShrinkThem) {
  // Translucent, so corners painted over each other would show.
  Canvas canvas({3, 3});
  // Margins of 2 + 2 need four pixels where there are three. A pixel painted twice at half alpha
  // would reach about 191 instead of 128, and one left out would be 0.
  canvas.Draw(*Skin("item_hover"), {0, 0, 3, 3}, kSkinNormal, 0.5);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_NEAR(canvas.At(x, y).a, 128, 1) << x << "," << y;
    }
  }
  const Color corner = canvas.At(0, 0);
  // At half alpha cairo's premultiplied channels lose precision, so the colours get a tolerance of
  // 2.
  EXPECT_NEAR(corner.r, Tone(0).r, 2);
  EXPECT_NEAR(corner.g, Tone(0).g, 2);
  const Color opposite = canvas.At(2, 2);
  EXPECT_NEAR(opposite.r, Tone(8).r, 2);
  EXPECT_NEAR(opposite.g, Tone(8).g, 2);
}

TEST_F(SkinsTest, GroupsDrawASkinOrAColourPerState) {
  struct Case {
    std::string_view skin;
    int state;
    Color centre;
  };
  // A skin name that leads nowhere falls back to the state's colour, as lost_item shows. In loop_a
  // the name does exist, so its red is not used even though the loop ends up drawing nothing.
  const Case cases[] = {
      {"menu_item", kSkinNormal, kRed},
      {"menu_item", kSkinHover, Tone(4)},  // the frame declared after the group
      {"menu_item", kSkinPushDown, kPushDownColor},
      {"menu_item", kSkinDisabled, kClear},
      {"menu_item", kSkinHover + kCheckedOffset, kClear},  // past the last: disabled
      {"lost_item", kSkinNormal, kFallbackColor},
      {"loop_a", kSkinNormal, kClear},  // loop_b draws loop_a, which stops there
  };
  for (const Case& c : cases) {
    Canvas canvas({20, 20});
    canvas.Draw(*Skin(c.skin), {2, 2, 18, 18}, c.state);
    EXPECT_EQ(canvas.At(10, 10), c.centre) << c.skin << " state " << c.state;
    EXPECT_EQ(canvas.At(1, 1), kClear) << c.skin << " state " << c.state;
  }
  // The centre alone could not tell a stretched block from a whole frame, so the hover state is
  // drawn again and its opposite corners are checked.
  Canvas canvas({20, 20});
  canvas.Draw(*Skin("menu_item"), {2, 2, 18, 18}, kSkinHover);
  EXPECT_EQ(canvas.At(2, 2), Tone(0));
  EXPECT_EQ(canvas.At(17, 17), Tone(8));
}

TEST_F(SkinsTest, RefusedValuesLeaveTheSkinAsItWas) {
  struct Case {
    std::string_view kind;
    std::string_view name;
    std::string_view value;
  };
  // The values cover unknown images, numbers out of range or with trailing text, wrong counts of
  // margins, malformed colours and attribute names the kind does not have.
  const Case cases[] = {
      {"imglist", "src", "missing"},     {"imglist", "src", ""},          {"imglist", "src", "a:b:c:d"},
      {"imglist", "states", "0"},        {"imglist", "states", "-2"},     {"imglist", "states", "4x"},
      {"imglist", "vertical", "maybe"},  {"imglist", "filter", "linear"}, {"imglist", "tile", "1"},
      {"imgframe", "margin", "1,2,3"},   {"imgframe", "margin", "-1"},    {"imgframe", "margin", "1,2,3,4,5"},
      {"imgframe", "src", "missing"},    {"group", "colorNormal", "red"}, {"group", "colorHover", "#12345"},
      {"group", "colour", "#FFFFFF"},
  };
  // Gives a fresh skin a known valid state before the refused value is tried. Groups get the
  // "list" skin for hover and blue for normal; the image kinds get the "states" picture cut into
  // four.
  const auto make = [](std::string_view kind) {
    std::unique_ptr<ISkinObj> skin = environment_->App().Factory().CreateSkinByName(kind);
    EXPECT_NE(skin, nullptr) << kind;
    const bool isGroup = kind == SSkinGroup::kClassName;
    EXPECT_TRUE(isGroup ? skin->SetAttribute("hover", "list") && skin->SetAttribute("colorNormal", "#0000FF")
                        : skin->SetAttribute("src", "states") && skin->SetAttribute("states", "4"));
    return skin;
  };
  // Samples two opposite corners in each of the states 0 to 3, so a change that affects only one
  // state is noticed too.
  const auto picture = [](const ISkinObj& skin) {
    std::vector<Color> pixels;
    for (int state = 0; state < 4; ++state) {
      Canvas canvas({16, 16});
      canvas.Draw(skin, {0, 0, 16, 16}, state);
      pixels.push_back(canvas.At(0, 0));
      pixels.push_back(canvas.At(15, 15));
    }
    return pixels;
  };
  for (const Case& c : cases) {
    std::unique_ptr<ISkinObj> skin = make(c.kind);
    const std::vector<Color> before = picture(*skin);
    EXPECT_FALSE(skin->SetAttribute(c.name, c.value)) << c.kind << " " << c.name << "=" << c.value;
    // One size fits every kind here: the image kinds measure a 3 x 2 cell of "states", and the
    // group measures its only skin, "list", which has the same cell.
    EXPECT_EQ(skin->GetSkinSize(), (os::SIZE{3, 2})) << c.kind << " " << c.name << "=" << c.value;
    EXPECT_EQ(picture(*skin), before) << c.kind << " " << c.name << "=" << c.value;
  }
}

TEST_F(SkinsTest, SkinsWithoutAnImageDrawNothing) {
  SSkinImgList list;
  SSkinImgFrame frame;
  ASSERT_TRUE(frame.SetAttribute("margin", "3"));
  // The list type is spelled out because pointers to two different classes in plain braces give
  // the loop no common type to deduce.
  for (const ISkinObj* skin : std::initializer_list<const ISkinObj*>{&list, &frame}) {
    Canvas canvas({8, 8});
    canvas.Draw(*skin, {0, 0, 8, 8}, kSkinNormal);
    EXPECT_EQ(canvas.At(4, 4), kClear);
    EXPECT_EQ(skin->GetSkinSize(), os::SIZE{});
  }
}

}  // namespace
}  // namespace toolkit
