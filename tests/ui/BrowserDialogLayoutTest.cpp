// The event-page dialog's layout on the program's own resources, under a
// private X server: where every control sits at the first size and after
// the dialog is enlarged, what shows at first, and the skins the dialog
// switches between. No browser runtime runs here, so the page control stays
// empty.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cairo.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramControls.h"
#include "ProgramResources.h"
#include "SAnimateImgWnd.h"
#include "SHostWnd.h"
#include "ToolkitEnvironment.h"

namespace ui {
namespace {

using testing_support::ToolkitEnvironment;

// Resource id of the layout each test's host window is built from, so a test starts from the
// layout's own state and not from what an earlier test changed.
constexpr char kLayout[] = "LAYOUT:xml_diablo_iv_browser_dlg";
constexpr toolkit::Color kWhite{0xFF, 0xFF, 0xFF, 255};

// A control's name in the layout and its expected rectangle as left, top, right, bottom. Right and
// bottom are exclusive: 224 to 248 is a button 24 wide. Coordinates count from the dialog's own
// top left corner, as GetWindowRect gives them here.
struct Placement {
  const char* name;
  os::RECT rect;
};

// 288 x 296: a caption 286 wide and 42 high; the page area below it, inset
// 1, 4, 1, 1, is 286 x 254 at 1, 46 (its last 4 rows lie past the window's
// edge, as the height is always the window's less the caption's).
constexpr Placement kFirstPlacements[] = {
    {"wnd", {0, 0, 288, 296}},
    {"caption_logo", {10, 6, 40, 36}},                 // 6 free above and below
    {"img_caption_title", {46, 14, 102, 28}},          // 14 free above and below
    {"btn_max", {224, 9, 248, 33}},                    // the row starts 62 from the caption's right edge
    {"btn_close", {252, 9, 276, 33}},                  // 4 after btn_max; the hidden btn_min takes no room
    {"layout_content", {1, 46, 287, 300}},
    {"browser_dlg_web_page", {1, 46, 287, 300}},
    {"browser_dlg_loading", {120, 107, 168, 155}},     // centred, 42 above the middle (173)
    {"browser_dlg_browser", {1, 46, 287, 300}},
    {"watermark", {1, 278, 287, 300}},                 // the bottom 22 rows
    {"browser_dlg_web_page_failed", {1, 46, 287, 300}},
    {"reset_load_btn", {64, 157, 224, 189}},           // 160 x 32, centred
};

// Enlarged to 570 x 475: the page area is 568 x 433.
constexpr Placement kEnlargedPlacements[] = {
    {"wnd", {0, 0, 570, 475}},
    {"btn_max", {506, 9, 530, 33}},
    {"btn_close", {534, 9, 558, 33}},
    {"layout_content", {1, 46, 569, 479}},
    {"browser_dlg_web_page", {1, 46, 569, 479}},
    {"browser_dlg_loading", {261, 196, 309, 244}},
    {"browser_dlg_browser", {1, 46, 569, 479}},
    {"watermark", {1, 457, 569, 479}},
    {"reset_load_btn", {205, 246, 365, 278}},
};

// A skin's name, its number of states and the size of one state, not of the whole picture. An
// animation counts each frame as a state.
struct SkinShape {
  const char* name;
  int states;
  os::SIZE cell;
};

// The 66 wide titles, worldboss and lilith, are the ones that need another control size than the
// layout's 56; TitleWidthFollowsItsSkin relies on these widths.
constexpr SkinShape kSkins[] = {
    {"skin_loading_48x48x50", 50, {48, 48}},
    {"btn_max", 4, {24, 24}},
    {"btn_min", 4, {24, 24}},
    {"btn_close", 4, {24, 24}},
    {"skin_btn_green", 4, {32, 32}},
    {"helltide_title", 1, {56, 14}},
    {"legion_title", 1, {56, 14}},
    {"worldboss_title", 1, {66, 14}},
    {"lilith_title", 1, {66, 14}},
    {"bd_lobby_title", 1, {56, 14}},
    {"caged_heart_title", 1, {56, 14}},
    {"world_map_title", 1, {56, 14}},
    {"helltide_logo", 1, {30, 30}},
    {"legion_logo", 1, {30, 30}},
    {"worldboss_logo", 1, {30, 30}},
    {"lilith_logo", 1, {30, 30}},
    {"bd_lobby_logo", 1, {30, 30}},
    {"caged_heart_logo", 1, {30, 30}},
    {"world_map_logo", 1, {30, 30}},
};

// Rectangles are compared as text so that a failed check prints its four edges, such as
// "46,14,102,28", in the order left, top, right, bottom.
std::string Describe(const os::RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

// The pixels of one state of a skin drawn at its own size.
std::vector<unsigned char> DrawState(const toolkit::ISkinObj& skin, int state) {
  // The surface takes the size of a single state, so the skin is drawn unscaled and fills the
  // surface exactly.
  const os::SIZE size = skin.GetSkinSize();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
  cairo_t* cr = cairo_create(surface);
  skin.Draw(cr, {0, 0, size.cx, size.cy}, state, 1.0);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly, or drawing still pending could be
  // missing from them.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Copies whole rows, stride times height: a 48 x 48 state has rows of 192 bytes, 9216 in total.
  // The cast widens the product before the multiplication, and the copy must be made before the
  // surface, which owns the bytes, is destroyed.
  std::vector<unsigned char> pixels(data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(surface)) * size.cy);
  cairo_surface_destroy(surface);
  return pixels;
}

// The atom names of a window property holding atoms.
std::vector<std::string> AtomProperty(const std::string& display, os::HWND window, const char* property) {
  std::vector<std::string> names;
  // Reads over a connection of its own, apart from the toolkit's. If the display can't be opened
  // the list stays empty, and a comparison with expected names fails instead of crashing.
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return names;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Asks for at most 32 items and only for type ATOM; a property of another type yields a count of
  // 0 and so no names.
  if (XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, 32, False, XA_ATOM, &type, &format, &count,
                         &left, &data) == Success &&
      data != nullptr) {
    // Xlib hands out 32-bit format items as an array of longs, even where a long has 64 bits. Atom
    // is an unsigned long, so the cast reads each item at the right width.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(x, atoms[i]);
      names.emplace_back(name != nullptr ? name : "");
      XFree(name);
    }
    XFree(data);
  }
  XCloseDisplay(x);
  return names;
}

// Returns the window's depth in bits per pixel, or 0 if the display or the attributes can't be
// had, which can't be mistaken for the 32 the caller expects.
int WindowDepth(const std::string& display, os::HWND window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return 0;
  }
  XWindowAttributes attributes{};
  const int depth = XGetWindowAttributes(x, window, &attributes) != 0 ? attributes.depth : 0;
  XCloseDisplay(x);
  return depth;
}

class BrowserDialogLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    environment_ = new ToolkitEnvironment(toolkit::ProgramResources(), controls::RegisterProgramControls);
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }

  // Readiness is asserted here because a fatal failure in SetUp keeps the test body from running
  // on a missing dialog. Create gets no size, so the layout's own 288 x 296 applies; UpdateNow
  // then brings layout and drawing up to date before a test reads rectangles.
  void SetUp() override {
    ASSERT_TRUE(environment_->IsReady());
    dialog_ = std::make_unique<toolkit::SHostWnd>(kLayout);
    ASSERT_NE(dialog_->Create(0, 0, 0, 0, 0, 0, 0), 0u);
    dialog_->ShowWindow(os::SW_SHOW);
    dialog_->UpdateNow();
  }
  void TearDown() override { dialog_.reset(); }

  // Finds a control for use in one expression. A missing name is recorded as a failure but the
  // root window is returned, so the caller can go on without a null check; later failures in that
  // test may just follow from the first.
  toolkit::SWindow& Named(std::string_view name) {
    toolkit::SWindow* window = dialog_->FindChildByName(name);
    EXPECT_NE(window, nullptr) << name;
    return window != nullptr ? *window : *dialog_->GetRoot();
  }

  // Checks a half-open range of placements and carries on after a mismatch, so one run lists each
  // control that is out of place.
  void ExpectPlacements(const Placement* begin, const Placement* end) {
    for (const Placement* placement = begin; placement != end; ++placement) {
      EXPECT_EQ(Describe(Named(placement->name).GetWindowRect()), Describe(placement->rect)) << placement->name;
    }
  }

  // Sets the sizes as the dialog does when it is enlarged or restored.
  void Resize(std::string_view contentSize, std::string_view windowSize, os::SIZE size) {
    // The content height is the window's less the 42 of the caption: 475 - 42 = 433, and 296 - 42
    // = 254. A width of -2 comes out as the window's width less the insets, 568 in a window of
    // 570. Both attributes are set before the window itself changes, and UpdateNow applies the new
    // layout.
    EXPECT_TRUE(Named("layout_content").SetAttribute("size", contentSize));
    EXPECT_TRUE(Named("wnd").SetAttribute("size", windowSize));
    ASSERT_TRUE(dialog_->SetWindowSize(size));
    dialog_->UpdateNow();
    EXPECT_EQ(dialog_->GetClientSize(), size);
  }

  static ToolkitEnvironment* environment_;
  std::unique_ptr<toolkit::SHostWnd> dialog_;
};

ToolkitEnvironment* BrowserDialogLayoutTest::environment_ = nullptr;

TEST_F(BrowserDialogLayoutTest, ControlsSitWhereTheDialogExpectsThem) {
  const std::string path = ToolkitEnvironment::ScreenshotPath("browser_dlg.png");
  // Writes the canvas as a picture to look at when the numbers below disagree.
  EXPECT_EQ(cairo_surface_write_to_png(dialog_->Canvas().Surface(), path.c_str()), CAIRO_STATUS_SUCCESS);

  ExpectPlacements(std::begin(kFirstPlacements), std::end(kFirstPlacements));
  // The caption is reached through its logo, so the logo must stay a direct child of it.
  const toolkit::SWindow& caption = *Named("caption_logo").GetParent();
  EXPECT_TRUE(caption.DragsHost());
  EXPECT_EQ(Describe(caption.GetWindowRect()), "0,0,286,42");

  // The loading text is 90 wide, centred, 16 below the animation; the
  // failure text is centred 40 above the middle of the page area.
  const os::RECT loadingText = Named("text_loading").GetWindowRect();
  // The middle of the page area is (1 + 287) / 2 = 144, and half of the 90 wide text is 45, which
  // gives 99.
  EXPECT_EQ(loadingText.left, 99);
  EXPECT_EQ(loadingText.Width(), 90);
  EXPECT_EQ(loadingText.top, 155 + 16);
  // The failure text is found by position, as the first child of the reload button's parent.
  // Another control put ahead of it in the layout would be measured instead.
  const os::RECT failureText = Named("reset_load_btn").GetParent()->Children().front()->GetWindowRect();
  // A rectangle of odd width or height has its centre on a half pixel, hence the tolerance of 0.5.
  // The vertical middle is (46 + 300) / 2 = 173.
  EXPECT_NEAR((failureText.left + failureText.right) / 2.0, 144, 0.5);
  EXPECT_NEAR((failureText.top + failureText.bottom) / 2.0, 173 - 40, 0.5);
}

// The enlarge button shows and the restore button is hidden without keeping its space, which is
// why btn_close follows btn_max directly in the first placements.
TEST_F(BrowserDialogLayoutTest, OpensOnTheLoadingStateWithTheEnlargeButton) {
  EXPECT_TRUE(Named("btn_max").IsVisible());
  EXPECT_FALSE(Named("btn_min").IsVisible());
  EXPECT_FALSE(Named("btn_min").TakesSpace());
  EXPECT_TRUE(Named("btn_close").IsVisible());
  EXPECT_TRUE(Named("browser_dlg_web_page").IsVisible());
  EXPECT_TRUE(Named("browser_dlg_browser").IsVisible());
  EXPECT_FALSE(Named("browser_dlg_web_page_failed").IsVisible());
  EXPECT_EQ(Named("wnd").GetAlpha(), 255);

  auto* loading = dialog_->FindChildByName2<toolkit::SAnimateImgWnd>("browser_dlg_loading");
  ASSERT_NE(loading, nullptr);
  // Skins are compared by address: the control must hold the very object the program's definition
  // gives out under that name.
  EXPECT_EQ(loading->GetSkin(), environment_->App().Definition().GetSkin("skin_loading_48x48x50").get());
  EXPECT_TRUE(loading->IsPlaying());
  // The frame changes only while the event loop runs, so the current one is noted first and the
  // loop is pumped until another appears.
  const int firstFrame = loading->GetFrame();
  EXPECT_TRUE(environment_->PumpUntil([&] { return loading->GetFrame() != firstFrame; }));
}

// Checks what the layout alone supplies. The watermark is just its leading label here; the real
// dialog class puts the data source's name after it, as BrowserDialogTest checks.
TEST_F(BrowserDialogLayoutTest, TextsAndLooksAreTheLayouts) {
  struct Text {
    const char* name;
    std::wstring text;
    toolkit::Color color;
  };
  const Text texts[] = {
      {"text_loading", L"正在加载中 ...", kWhite},
      {"watermark", L"数据来源：", toolkit::Color{0xA6, 0xA6, 0xA6, 255}},
      {"reset_load_btn", L"重新加载", kWhite},
  };
  for (const Text& text : texts) {
    EXPECT_EQ(Named(text.name).GetWindowText(), text.text) << text.name;
    EXPECT_EQ(Named(text.name).GetTextStyle().color, text.color) << text.name;
  }
  // Taken by position again, as the first child beside the reload button.
  const toolkit::SWindow& failureText = *Named("reset_load_btn").GetParent()->Children().front();
  EXPECT_EQ(failureText.GetWindowText(), L"页面加载失败，请重新加载！");
  EXPECT_EQ(failureText.GetTextStyle().color, kWhite);

  const toolkit::TextStyle& watermark = Named("watermark").GetTextStyle();
  EXPECT_EQ(watermark.font.face, "微软雅黑");
  EXPECT_EQ(watermark.font.size, 12);
  EXPECT_EQ(watermark.format.horizontal, toolkit::HAlign::kRight);

  const toolkit::UiDefinition& definition = environment_->App().Definition();
  // Equal addresses show that the controls use the definition's shared skins and not lookalikes.
  EXPECT_EQ(Named("wnd").GetSkin(), definition.GetSkin("dlg_bkg").get());
  EXPECT_EQ(Named("reset_load_btn").GetSkin(), definition.GetSkin("skin_btn_green").get());
  EXPECT_TRUE(Named("reset_load_btn").HasHandCursor());

  toolkit::SWindow& browser = Named("browser_dlg_browser");
  EXPECT_TRUE(browser.IsClass("CefBrowser"));
  // Attributes are read back as text, so a flag that is off is the string "0", not a number or a
  // bool.
  for (const char* flag : {"NetHookRequest", "OverflowXHidden", "OverflowYHidden"}) {
    EXPECT_EQ(browser.GetAttribute(flag), "0") << flag;
  }
}

// A depth of 32 gives the window an alpha channel, which translucency on X11 needs; a 24-bit
// window has none. The type list must hold the normal type alone, since window managers may treat
// types such as dialog or utility differently in a taskbar.
TEST_F(BrowserDialogLayoutTest, IsATranslucentWindowWithATaskbarEntry) {
  EXPECT_EQ(dialog_->GetClientSize(), (os::SIZE{288, 296}));
  EXPECT_EQ(WindowDepth(environment_->Display(), dialog_->Handle()), 32);
  EXPECT_EQ(AtomProperty(environment_->Display(), dialog_->Handle(), "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
}

TEST_F(BrowserDialogLayoutTest, EveryCaptionAndLoadingSkinHasItsShape) {
  const toolkit::UiDefinition& definition = environment_->App().Definition();
  for (const SkinShape& shape : kSkins) {
    const std::shared_ptr<const toolkit::ISkinObj> skin = definition.GetSkin(shape.name);
    // A missing skin ends the test at once, because the lines after it dereference the pointer.
    ASSERT_NE(skin, nullptr) << shape.name;
    EXPECT_EQ(skin->GetStates(), shape.states) << shape.name;
    EXPECT_EQ(skin->GetSkinSize(), shape.cell) << shape.name;
  }
  // The animation moves: no frame repeats the one before it.
  const std::shared_ptr<const toolkit::ISkinObj> loading = definition.GetSkin("skin_loading_48x48x50");
  // Starts from the last frame, so that frame 0 is compared with frame 49 and the step where the
  // animation wraps round is covered as well.
  std::vector<unsigned char> previous = DrawState(*loading, 49);
  for (int frame = 0; frame < 50; ++frame) {
    std::vector<unsigned char> pixels = DrawState(*loading, frame);
    // A plain truth check instead of EXPECT_NE keeps pixel bytes out of the failure message; the
    // frame number is enough.
    EXPECT_TRUE(pixels != previous) << "frame " << frame;
    previous = std::move(pixels);
  }
}

// The title's skin and the control's size are separate attributes, and both have to change for a
// new kind. The left edge stays at 46, so a 66 wide title ends at 112 and a 56 wide one at 102.
TEST_F(BrowserDialogLayoutTest, TitleWidthFollowsItsSkin) {
  const struct {
    const char* kind;
    const char* size;
    int width;
  } titles[] = {{"helltide", "56,14", 56}, {"legion", "56,14", 56}, {"worldboss", "66,14", 66}, {"lilith", "66,14", 66}};
  toolkit::SWindow& title = Named("img_caption_title");
  toolkit::SWindow& logo = Named("caption_logo");
  for (const auto& kind : titles) {
    EXPECT_TRUE(title.SetAttribute("skin", std::string(kind.kind) + "_title")) << kind.kind;
    EXPECT_TRUE(title.SetAttribute("size", kind.size)) << kind.kind;
    EXPECT_TRUE(logo.SetAttribute("skin", std::string(kind.kind) + "_logo")) << kind.kind;
    dialog_->UpdateNow();
    EXPECT_EQ(Describe(title.GetWindowRect()), Describe({46, 14, 46 + kind.width, 28})) << kind.kind;
    // Guards the table itself: the width given to the control has to be the skin's own.
    EXPECT_EQ(title.GetSkin()->GetSkinSize().cx, kind.width) << kind.kind;
  }
}

// The two buttons must change over together, as each takes space while visible. The row starts at
// 286 - 62 = 224, and btn_close follows at 224 + 24 + 4 = 252 whichever of the two is shown.
TEST_F(BrowserDialogLayoutTest, SwappedCaptionButtonsKeepTheirPlaces) {
  Named("btn_max").SetVisible(false);
  Named("btn_min").SetVisible(true);
  dialog_->UpdateNow();
  EXPECT_FALSE(Named("btn_max").TakesSpace());
  EXPECT_EQ(Describe(Named("btn_min").GetWindowRect()), "224,9,248,33");
  EXPECT_EQ(Describe(Named("btn_close").GetWindowRect()), "252,9,276,33");
}

// Going back to the first size must restore the first placements exactly, so a layout that builds
// on the previous positions instead of working them out anew would fail in the second half.
TEST_F(BrowserDialogLayoutTest, NewSizesLayTheDialogOutAgain) {
  Resize("-2,433", "570,475", {570, 475});
  ExpectPlacements(std::begin(kEnlargedPlacements), std::end(kEnlargedPlacements));

  Resize("-2,254", "288,296", {288, 296});
  ExpectPlacements(std::begin(kFirstPlacements), std::end(kFirstPlacements));
}

}  // namespace
}  // namespace ui
