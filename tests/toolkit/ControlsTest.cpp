#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventArgs.h"
#include "PumpUntil.h"
#include "ResourceProvider.h"
#include "SAnimateImgWnd.h"
#include "SApplication.h"
#include "SCaption.h"
#include "SCheckBox.h"
#include "SHostWnd.h"
#include "SImageButton.h"
#include "SImageWnd.h"
#include "SProgress.h"
#include "SSliderBar.h"
#include "SStatic.h"
#include "TestSurface.h"
#include "TextRenderer.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "XServerTest.h"

namespace toolkit {
namespace {

using namespace std::chrono_literals;

// Skins whose states are solid cells of distinct colours, so a pixel of the
// canvas tells which state was drawn.
struct CellSkin {
  std::string name;
  int cellWidth;
  int height;
  std::vector<std::uint32_t> colors;  // one per state, 0xRRGGBB
};

const CellSkin kButtonSkin{"btn", 20, 20, {0x204080, 0x40A040, 0xC03030, 0x808080}};
const CellSkin kCheckSkin{
    "check", 16, 16, {0x101070, 0x1010A0, 0x1010D0, 0x505050, 0x107010, 0x10A010, 0x10D010, 0x606060}};
const CellSkin kThumbSkin{"thumb", 10, 16, {0xE0E0E0, 0xE0E000, 0xE000E0, 0x707070}};
const CellSkin kRailSkin{"rail", 20, 4, {0x303030}};
const CellSkin kFilledSkin{"filled", 20, 4, {0x00C0C0}};
const CellSkin kFramesSkin{"frames", 8, 8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}};
const CellSkin* const kSkins[] = {&kButtonSkin, &kCheckSkin, &kThumbSkin, &kRailSkin, &kFilledSkin, &kFramesSkin};

constexpr std::uint32_t kBlack = 0x000000;

// A PNG of the skin's cells side by side, each filled with its colour.
std::string CellsPng(const CellSkin& skin) {
  const int width = skin.cellWidth * static_cast<int>(skin.colors.size());
  testing_support::TestSurface cells(width, skin.height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < skin.height; ++y) {
      cells.SetPixel(x, y, 0xFF000000 | skin.colors[static_cast<std::size_t>(x / skin.cellWidth)]);
    }
  }
  return cells.ToPng();
}

// Resources held in memory for the life of the fixture, as the embedded
// ones of a program would be.
class MemoryResources {
 public:
  // Adds `bytes` as the resource "type:name".
  void Add(const std::string& type, const std::string& name, std::string bytes) {
    const std::string& path = texts_.emplace_back(type + "/" + name);
    index_ += "<" + type + " name='" + name + "' file='" + path + "'/>";
    files_.push_back({path, texts_.emplace_back(std::move(bytes))});
  }
  // A provider of everything added so far.
  std::unique_ptr<ResourceProvider> MakeProvider() {
    std::vector<EmbeddedFile> files = files_;
    files.push_back({"index.xml", texts_.emplace_back("<resources>" + index_ + "</resources>")});
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    const std::vector<EmbeddedFile>& kept = tables_.emplace_back(std::move(files));
    auto provider = std::make_unique<ResourceProvider>();
    EXPECT_TRUE(provider->Init(kept));
    return provider;
  }

 private:
  std::deque<std::string> texts_;
  std::deque<std::vector<EmbeddedFile>> tables_;
  std::vector<EmbeddedFile> files_;
  std::string index_;
};

// One X server for the suite; per test the application (with the cell skins
// in its UI definition) and one host window made from the test's layout.
// Input goes through the host's own message handling, as the X window would
// deliver it.
class ControlsTest : public testing_support::XServerTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    app_ = SApplication::Create("SOUIHOST");
    ASSERT_NE(app_, nullptr);
    std::string skins;
    for (const CellSkin* skin : kSkins) {
      resources_.Add("image", skin->name, CellsPng(*skin));
      skins += "<imglist name='" + skin->name + "' src='" + skin->name + "' states='" +
               std::to_string(skin->colors.size()) + "'/>";
    }
    resources_.Add("uidef", "init", "<uidef><skin>" + skins + "</skin></uidef>");
    app_->AddResourceProvider(resources_.MakeProvider(), "uidef:init");
  }

  void TearDown() override {
    host_.reset();
    app_.reset();
    XServerTest::TearDown();
  }

  // A host window (not shown) whose root, black and 300 x 120, holds `children`.
  void MakeHost(const std::string& children) { host_ = NewHost(children); }
  std::unique_ptr<SHostWnd> NewHost(const std::string& children) {
    const std::string name = "test" + std::to_string(++layouts_);
    resources_.Add("layout", name,
                   "<soui width='300' height='120'><root background='#000000'>" + children + "</root></soui>");
    app_->AddResourceProvider(resources_.MakeProvider(), "");
    auto host = std::make_unique<SHostWnd>("layout:" + name);
    EXPECT_NE(host->Create(0, 0, 0, 0, 0, 0, 0), 0u);
    host->UpdateNow();
    return host;
  }
  // Maps a host window and waits until the server has shown it.
  void Show(SHostWnd& host) {
    host.ShowWindow(os::SW_SHOWNOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return host.IsShown(); }));
  }

  template <typename Control>
  Control& Find(const std::string& name) {
    Control* control = host_->FindChildByName2<Control>(name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }

  void Send(os::UINT message, os::POINT point, os::WPARAM keys = 0) {
    os::SendMessage(host_->Handle(), message, keys, os::MAKELPARAM(point.x, point.y));
  }
  void Hover(os::POINT point) { Send(os::WM_MOUSEMOVE, point); }
  void Press(os::POINT point) {
    Hover(point);
    Send(os::WM_LBUTTONDOWN, point, os::MK_LBUTTON);
  }
  void Drag(os::POINT point) { Send(os::WM_MOUSEMOVE, point, os::MK_LBUTTON); }
  void Release(os::POINT point) { Send(os::WM_LBUTTONUP, point); }
  void Click(os::POINT point) {
    Press(point);
    Release(point);
  }

  // The colour (0xRRGGBB) last painted at `point`, after painting what is pending.
  std::uint32_t PixelAt(os::POINT point) {
    host_->UpdateNow();
    const HostCanvas& canvas = host_->Canvas();
    std::uint32_t argb = 0;
    std::memcpy(&argb, canvas.Pixels() + point.y * canvas.Stride() + point.x * 4, sizeof argb);
    return argb & 0xFFFFFF;
  }

  bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
    return testing_support::PumpUntil(app_->Loop(), condition, deadline);
  }

  // The positions the slider named `name` reports, in order.
  std::vector<int>& RecordPositions(const std::string& name) {
    host_->MapEvent(name, kEventSliderPosition, [this](EventArgs& event) {
      positions_.push_back(static_cast<EventSliderPos&>(event).position);
      return true;
    });
    return positions_;
  }

  MemoryResources resources_;
  std::unique_ptr<SApplication> app_;
  std::unique_ptr<SHostWnd> host_;
  std::vector<int> positions_;
  int layouts_ = 0;
};

TEST_F(ControlsTest, EveryLayoutTagMakesItsControl) {
  const struct {
    std::string tag;
    std::function<bool(SWindow*)> isRightKind;
    std::string baseTag;
  } cases[] = {
      {"text", [](SWindow* w) { return dynamic_cast<SStatic*>(w) != nullptr; }, "window"},
      {"img", [](SWindow* w) { return dynamic_cast<SImageWnd*>(w) != nullptr; }, "window"},
      {"imgbtn", [](SWindow* w) { return dynamic_cast<SImageButton*>(w) != nullptr; }, "window"},
      {"button", [](SWindow* w) { return dynamic_cast<SButton*>(w) != nullptr; }, "imgbtn"},
      {"check", [](SWindow* w) { return dynamic_cast<SCheckBox*>(w) != nullptr; }, "window"},
      {"progress", [](SWindow* w) { return dynamic_cast<SProgress*>(w) != nullptr; }, "window"},
      {"sliderbar", [](SWindow* w) { return dynamic_cast<SSliderBar*>(w) != nullptr; }, "progress"},
      {"animateimg", [](SWindow* w) { return dynamic_cast<SAnimateImgWnd*>(w) != nullptr; }, "window"},
      {"caption", [](SWindow* w) { return dynamic_cast<SCaption*>(w) != nullptr && w->DragsHost(); }, "window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::unique_ptr<SWindow> window = app_->CreateWindowByName(c.tag);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(c.isRightKind(window.get()));
    EXPECT_TRUE(window->IsClass(c.tag));
    EXPECT_TRUE(window->IsClass(c.baseTag));
  }
}

TEST_F(ControlsTest, ButtonsFireOneCommandOnlyForAPressAndReleaseOverThem) {
  const os::POINT inside{30, 25};
  const os::POINT outside{150, 25};
  const struct {
    const char* what;
    const char* extra;
    os::POINT press;
    os::POINT release;
    int commands;
  } cases[] = {
      {"click", "", inside, inside, 1},
      {"released elsewhere", "", inside, outside, 0},
      {"pressed elsewhere", "", outside, inside, 0},
      {"disabled", "enable='0'", inside, inside, 0},
  };
  for (const char* tag : {"imgbtn", "button"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tag) + ": " + c.what);
      MakeHost(std::string("<") + tag + " name='btn' skin='btn' x='10' y='10' width='40' height='30' " + c.extra +
               "/>");
      int commands = 0;
      host_->MapCommand("btn", [&] { ++commands; });
      Press(c.press);
      Drag(c.release);
      Release(c.release);
      EXPECT_EQ(commands, c.commands);
    }
  }
}

TEST_F(ControlsTest, ButtonDrawsTheSkinStateOfThePointer) {
  MakeHost(
      "<imgbtn name='btn' skin='btn' x='10' y='10' width='40' height='30'/>"
      "<imgbtn name='off' skin='btn' x='60' y='10' width='40' height='30' enable='0'/>");
  const os::POINT button{30, 25};
  const os::POINT away{200, 100};
  EXPECT_EQ(PixelAt(button), kButtonSkin.colors[kSkinNormal]);
  Hover(button);
  EXPECT_EQ(PixelAt(button), kButtonSkin.colors[kSkinHover]);
  Press(button);
  EXPECT_EQ(PixelAt(button), kButtonSkin.colors[kSkinPushDown]);
  Drag(away);
  Release(away);
  EXPECT_EQ(PixelAt(button), kButtonSkin.colors[kSkinNormal]);
  Hover({80, 25});
  EXPECT_EQ(PixelAt({80, 25}), kButtonSkin.colors[kSkinDisabled]);
}

TEST_F(ControlsTest, ButtonTextIsCentredUnlessTheLayoutAlignsIt) {
  // Where a white text lies across a black 200-pixel-wide button.
  const auto litColumns = [&](int top) {
    std::pair<int, int> span{-1, -1};
    for (int x = 0; x < 200; ++x) {
      for (int y = top; y < top + 30; ++y) {
        if (PixelAt({x, y}) != kBlack) {
          span = {span.first < 0 ? x : span.first, x};
          break;
        }
      }
    }
    return span;
  };
  MakeHost(
      "<button name='centred' width='200' height='30' color='#FFFFFF'>OK</button>"
      "<button name='left' y='40' width='200' height='30' color='#FFFFFF' align='left'>OK</button>");
  const std::pair<int, int> centred = litColumns(0);
  ASSERT_GE(centred.first, 0);
  EXPECT_NEAR((centred.first + centred.second) / 2, 100, 3);
  const std::pair<int, int> left = litColumns(40);
  ASSERT_GE(left.first, 0);
  EXPECT_LT(left.first, 5);
}

TEST_F(ControlsTest, CheckBoxTogglesBeforeItReports) {
  MakeHost("<check name='cb' skin='check' x='10' y='10' width='120' height='30'>Watch</check>");
  SCheckBox& box = Find<SCheckBox>("cb");
  std::vector<bool> reported;
  host_->MapCommand("cb", [&] { reported.push_back(box.IsChecked()); });
  const os::POINT onBox{20, 25};
  const os::POINT onText{100, 25};
  Click(onBox);
  Click(onText);
  Click(onBox);
  EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(box.IsChecked());

  Press(onText);
  Drag({250, 100});
  Release({250, 100});
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(reported.size(), 3u);
}

TEST_F(ControlsTest, CheckBoxDrawsItsCheckAtTheLeftInTheStateOfCheckAndPointer) {
  MakeHost("<check name='cb' skin='check' x='10' y='10' width='120' height='30'/>");
  // The 16 x 16 check sits at 10, 17: centred in the 30-pixel height.
  const os::POINT check{18, 25};
  const os::POINT aboveCheck{18, 12};
  const os::POINT away{250, 100};
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kSkinNormal]);
  EXPECT_EQ(PixelAt(aboveCheck), kBlack);
  EXPECT_EQ(PixelAt({60, 25}), kBlack);
  Hover(check);
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kSkinHover]);
  Press(check);
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kSkinPushDown]);
  Release(check);
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kCheckedOffset + kSkinHover]);
  Hover(away);
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kCheckedOffset + kSkinNormal]);
  Find<SCheckBox>("cb").EnableWindow(false);
  EXPECT_EQ(PixelAt(check), kCheckSkin.colors[kCheckedOffset + kSkinDisabled]);
}

// A check box with more room before its text, as derived check boxes make.
class WideCheckBox : public SCheckBox {
 public:
  static constexpr int kSpacing = 11;
  WideCheckBox() { spacing_ = kSpacing; }
};

TEST_F(ControlsTest, CheckBoxAsksForCheckSpacingAndText) {
  MakeHost(
      "<check name='cb' skin='check' fontSize='30'>监控地狱狂潮</check>"
      "<check name='bare' y='50' skin='check' fontSize='8'/>");
  const os::SIZE text = TextRenderer::Measure(L"监控地狱狂潮", Find<SWindow>("cb").GetTextStyle().font);
  ASSERT_GT(text.cy, 16);
  const SWindow& box = Find<SCheckBox>("cb");
  EXPECT_EQ(box.GetWindowRect().Width(), 16 + SCheckBox::kDefaultSpacing + text.cx);
  EXPECT_EQ(box.GetWindowRect().Height(), text.cy);

  // Without a text, an 8-pixel line is lower than the check.
  SWindow* wide = host_->GetRoot()->InsertChild(std::make_unique<WideCheckBox>());
  wide->SetAttribute("skin", "check");
  wide->SetAttribute("fontSize", "8");
  wide->SetAttribute("y", "80");
  host_->UpdateNow();
  const os::SIZE empty = TextRenderer::Measure(L"", wide->GetTextStyle().font);
  ASSERT_LT(empty.cy, 16);
  EXPECT_EQ(Find<SWindow>("bare").GetWindowRect().Width(), 16 + SCheckBox::kDefaultSpacing);
  EXPECT_EQ(Find<SWindow>("bare").GetWindowRect().Height(), 16);
  EXPECT_EQ(wide->GetWindowRect().Width(), 16 + WideCheckBox::kSpacing);
}

// The slider used below: 110 wide with a 10-pixel thumb, so with the range
// 0-100 the thumb's left edge sits value pixels from the slider's left.
constexpr int kSliderLeft = 20;
const std::string kSlider =
    "<sliderbar name='slider' x='20' y='50' width='110' height='16' min='0' max='100' value='30' "
    "bkgndSkin='rail' posSkin='filled' thumbSkin='thumb'";

os::POINT ThumbMiddle(int value) { return {kSliderLeft + value + 5, 58}; }

TEST_F(ControlsTest, SliderThumbFollowsADragAndReportsEachPosition) {
  MakeHost(kSlider + "/>");
  SSliderBar& slider = Find<SSliderBar>("slider");
  const std::vector<int>& positions = RecordPositions("slider");

  Press(ThumbMiddle(30));
  EXPECT_TRUE(slider.IsDragging());
  EXPECT_TRUE(positions.empty()) << "taking the thumb moves nothing";
  // Far below and beyond the end: the slider holds the pointer.
  for (int x = ThumbMiddle(30).x + 20; x <= 400; x += 20) {
    Drag({x, 110});
  }
  Release({400, 110});
  EXPECT_FALSE(slider.IsDragging());
  EXPECT_EQ(slider.GetValue(), 100);
  EXPECT_EQ(positions, (std::vector<int>{50, 70, 90, 100}));

  Press(ThumbMiddle(100));
  Drag({0, 58});
  Release({0, 58});
  EXPECT_EQ(slider.GetValue(), 0);
  EXPECT_EQ(positions.back(), 0);
}

TEST_F(ControlsTest, SliderPressOnTheRailBringsTheThumbThere) {
  MakeHost(kSlider + "/>");
  SSliderBar& slider = Find<SSliderBar>("slider");
  const std::vector<int>& positions = RecordPositions("slider");
  Click(ThumbMiddle(75));
  EXPECT_EQ(slider.GetValue(), 75);
  EXPECT_EQ(positions, std::vector<int>{75});
  Click(ThumbMiddle(75));
  EXPECT_EQ(positions, std::vector<int>{75}) << "no event without a change";
}

TEST_F(ControlsTest, SliderSetValueAndRangeClampWithoutEvents) {
  MakeHost(kSlider + "/>");
  SSliderBar& slider = Find<SSliderBar>("slider");
  const std::vector<int>& positions = RecordPositions("slider");
  const struct {
    int value;
    int expected;
  } cases[] = {{55, 55}, {150, 100}, {-3, 0}, {100, 100}};
  for (const auto& c : cases) {
    slider.SetValue(c.value);
    EXPECT_EQ(slider.GetValue(), c.expected) << c.value;
  }
  slider.SetRange(10, 60);
  EXPECT_EQ(slider.GetValue(), 60);
  slider.SetRange(70, 20);
  EXPECT_EQ(slider.GetMax(), 70);
  EXPECT_EQ(slider.GetValue(), 70);
  EXPECT_TRUE(positions.empty());
}

TEST_F(ControlsTest, DisabledSliderIgnoresThePointer) {
  MakeHost(kSlider + " enable='0'/>");
  const std::vector<int>& positions = RecordPositions("slider");
  Press(ThumbMiddle(30));
  Drag(ThumbMiddle(80));
  Release(ThumbMiddle(80));
  EXPECT_EQ(Find<SSliderBar>("slider").GetValue(), 30);
  EXPECT_TRUE(positions.empty());
  EXPECT_EQ(PixelAt(ThumbMiddle(30)), kThumbSkin.colors[kSkinDisabled]);
}

TEST_F(ControlsTest, SliderDrawsRailFilledPartAndThumbState) {
  MakeHost(kSlider + "/>");
  // Rail and filled part are 4 high, centred in the 16-pixel height (56-59).
  const os::POINT filled{kSliderLeft + 20, 57};
  const os::POINT rail{kSliderLeft + 80, 57};
  const os::POINT aboveRail{kSliderLeft + 80, 52};
  EXPECT_EQ(PixelAt(filled), kFilledSkin.colors[0]);
  EXPECT_EQ(PixelAt(rail), kRailSkin.colors[0]);
  EXPECT_EQ(PixelAt(aboveRail), kBlack);
  EXPECT_EQ(PixelAt(ThumbMiddle(30)), kThumbSkin.colors[kSkinNormal]);
  Hover({kSliderLeft + 80, 57});
  EXPECT_EQ(PixelAt(ThumbMiddle(30)), kThumbSkin.colors[kSkinNormal]) << "hovering the rail is not the thumb";
  Hover(ThumbMiddle(30));
  EXPECT_EQ(PixelAt(ThumbMiddle(30)), kThumbSkin.colors[kSkinHover]);
  Press(ThumbMiddle(30));
  EXPECT_EQ(PixelAt(ThumbMiddle(30)), kThumbSkin.colors[kSkinPushDown]);
  Drag(ThumbMiddle(60));
  EXPECT_EQ(PixelAt(ThumbMiddle(60)), kThumbSkin.colors[kSkinPushDown]);
  EXPECT_EQ(PixelAt({kSliderLeft + 50, 57}), kFilledSkin.colors[0]);
  Release(ThumbMiddle(60));
  EXPECT_EQ(PixelAt(ThumbMiddle(60)), kThumbSkin.colors[kSkinHover]);
}

TEST_F(ControlsTest, ThumbInRailKeepsTheRailUnderTheWholeTravel) {
  MakeHost(
      "<sliderbar name='inRail' x='20' y='50' width='110' height='16' value='100' thumbInRail='1' "
      "bkgndSkin='rail' thumbSkin='thumb'/>"
      "<sliderbar name='free' x='20' y='90' width='110' height='16' value='100' bkgndSkin='rail' "
      "thumbSkin='thumb'/>");
  // The free rail runs from the thumb's middle at one end to its middle at the other.
  const std::uint32_t rail = kRailSkin.colors[0];
  const struct {
    int value;
    int x;
    std::uint32_t inRail;
    std::uint32_t free;
  } cases[] = {
      {100, 21, rail, kBlack},
      {100, 26, rail, rail},
      {0, 128, rail, kBlack},
      {0, 124, rail, rail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.x));
    Find<SSliderBar>("inRail").SetValue(c.value);
    Find<SSliderBar>("free").SetValue(c.value);
    EXPECT_EQ(PixelAt({c.x, 57}), c.inRail);
    EXPECT_EQ(PixelAt({c.x, 97}), c.free);
  }
}

TEST_F(ControlsTest, ProgressClampsItsValueWhateverTheAttributeOrder) {
  MakeHost(
      "<progress name='p1' value='150' max='200' min='100' width='100' height='8'/>"
      "<progress name='p2' y='20' max='50' value='80' width='100' height='8'/>"
      "<progress name='p3' y='40' min='10' value='5' width='100' height='8'/>");
  EXPECT_EQ(Find<SProgress>("p1").GetValue(), 150);
  EXPECT_EQ(Find<SProgress>("p2").GetValue(), 50);
  EXPECT_EQ(Find<SProgress>("p3").GetValue(), 10);
  SProgress& progress = Find<SProgress>("p1");
  EXPECT_TRUE(progress.SetValue(1000));
  EXPECT_EQ(progress.GetValue(), 200);
  EXPECT_TRUE(progress.SetValue(-1));
  EXPECT_EQ(progress.GetValue(), 100);
  EXPECT_FALSE(progress.SetValue(100));
}

TEST_F(ControlsTest, ProgressFillsUpToItsValue) {
  MakeHost("<progress name='p' x='10' y='10' width='100' height='8' value='40' bkgndSkin='rail' posSkin='filled'/>");
  EXPECT_EQ(PixelAt({10 + 39, 14}), kFilledSkin.colors[0]);
  EXPECT_EQ(PixelAt({10 + 41, 14}), kRailSkin.colors[0]);
  Find<SProgress>("p").SetValue(100);
  EXPECT_EQ(PixelAt({10 + 99, 14}), kFilledSkin.colors[0]);
  Find<SProgress>("p").SetValue(0);
  EXPECT_EQ(PixelAt({10, 14}), kRailSkin.colors[0]);
}

TEST_F(ControlsTest, AnimationAdvancesOnTheHostTimerUntilStopped) {
  MakeHost(
      "<animateimg name='spin' skin='frames' x='10' y='10' speed='5'/>"
      "<animateimg name='idle' skin='frames' x='30' y='10' speed='5' autoStart='0'/>"
      "<animateimg name='other' skin='frames' x='50' y='10' speed='5'/>");
  Show(*host_);
  SAnimateImgWnd& spin = Find<SAnimateImgWnd>("spin");
  SAnimateImgWnd& idle = Find<SAnimateImgWnd>("idle");
  EXPECT_TRUE(spin.IsPlaying());
  EXPECT_FALSE(idle.IsPlaying());

  // Every frame in turn, then round to the first.
  std::vector<int> frames{spin.GetFrame()};
  ASSERT_TRUE(PumpUntil([&] {
    if (spin.GetFrame() != frames.back()) {
      frames.push_back(spin.GetFrame());
    }
    return frames.size() == 5;
  }));
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(PixelAt({14, 14}), kFramesSkin.colors[static_cast<std::size_t>(spin.GetFrame())]);

  spin.Stop();
  const int stoppedAt = spin.GetFrame();
  // While the other animation goes round twice, the stopped and the idle one stay.
  int otherSteps = 0;
  int otherFrame = Find<SAnimateImgWnd>("other").GetFrame();
  ASSERT_TRUE(PumpUntil([&] {
    const int frame = Find<SAnimateImgWnd>("other").GetFrame();
    otherSteps += frame != otherFrame ? 1 : 0;
    otherFrame = frame;
    return otherSteps >= 8;
  }));
  EXPECT_EQ(spin.GetFrame(), stoppedAt);
  EXPECT_EQ(idle.GetFrame(), 0);
  EXPECT_EQ(PixelAt({14, 14}), kFramesSkin.colors[static_cast<std::size_t>(stoppedAt)]);

  idle.Start();
  EXPECT_TRUE(PumpUntil([&] { return idle.GetFrame() == 2; }));
}

TEST_F(ControlsTest, AnimationMadeAtRunTimeStartsWithItsFirstPaint) {
  MakeHost("<animateimg name='other' skin='frames' speed='5'/>");
  Show(*host_);
  auto made = std::make_unique<SAnimateImgWnd>();
  made->SetAttribute("skin", "frames");
  made->SetAttribute("speed", "5");
  EXPECT_TRUE(made->IsPlaying());
  SAnimateImgWnd* animation = static_cast<SAnimateImgWnd*>(host_->GetRoot()->InsertChild(std::move(made)));
  ASSERT_TRUE(PumpUntil([&] { return animation->GetFrame() == 3; }));

  // Destroyed while it plays: the host's timers go on for the others only.
  host_->GetRoot()->DestroyChildren();
  SWindow* other = host_->GetRoot()->InsertChild(std::make_unique<SAnimateImgWnd>());
  other->SetAttribute("skin", "frames");
  other->SetAttribute("speed", "5");
  EXPECT_TRUE(PumpUntil([&] { return static_cast<SAnimateImgWnd*>(other)->GetFrame() == 3; }));
}

TEST_F(ControlsTest, AnimationRestsWhileNotOnScreen) {
  MakeHost(
      "<animateimg name='spin' skin='frames' x='10' y='10' speed='5'/>"
      "<window name='box' x='30' y='10' size='20,20'>"
      "  <animateimg name='inner' skin='frames' speed='5'/>"
      "</window>");
  SAnimateImgWnd& spin = Find<SAnimateImgWnd>("spin");
  SAnimateImgWnd& inner = Find<SAnimateImgWnd>("inner");
  // A second host, shown throughout, is the clock: while its animation goes
  // round twice, the ones not on screen stay on their frame.
  const std::unique_ptr<SHostWnd> clockHost = NewHost("<animateimg name='clock' skin='frames' speed='5'/>");
  Show(*clockHost);
  const auto* clock = clockHost->FindChildByName2<SAnimateImgWnd>("clock");
  ASSERT_NE(clock, nullptr);
  const auto restsWhileTheClockTurns = [&](const SAnimateImgWnd& animation) {
    const int frame = animation.GetFrame();
    bool hasMoved = false;
    int steps = 0;
    int clockFrame = clock->GetFrame();
    const bool turned = PumpUntil([&] {
      hasMoved = hasMoved || animation.GetFrame() != frame;
      steps += clock->GetFrame() != clockFrame ? 1 : 0;
      clockFrame = clock->GetFrame();
      return steps >= 8;
    });
    return turned && !hasMoved;
  };

  EXPECT_TRUE(restsWhileTheClockTurns(spin)) << "a host never shown";
  Show(*host_);
  ASSERT_TRUE(PumpUntil([&] { return spin.GetFrame() != 0 && inner.GetFrame() != 0; }));
  Find<SWindow>("box").SetVisible(false);
  EXPECT_TRUE(restsWhileTheClockTurns(inner)) << "a hidden parent";
  Find<SWindow>("box").SetVisible(true);
  const int innerRestedAt = inner.GetFrame();
  EXPECT_TRUE(PumpUntil([&] { return inner.GetFrame() != innerRestedAt; })) << "shown again";

  host_->ShowWindow(os::SW_HIDE);
  ASSERT_TRUE(PumpUntil([&] { return !host_->IsShown(); }));
  EXPECT_TRUE(restsWhileTheClockTurns(spin)) << "a hidden host";
  EXPECT_TRUE(spin.IsPlaying());
  const int restedAt = spin.GetFrame();
  Show(*host_);
  EXPECT_TRUE(PumpUntil([&] { return spin.GetFrame() != restedAt; })) << "shown again";
}

TEST_F(ControlsTest, ImageShowsItsIconStateWhateverThePointerDoes) {
  MakeHost("<img name='pic' skin='btn' x='10' y='10' iconIndex='2'/>");
  SImageWnd& picture = Find<SImageWnd>("pic");
  EXPECT_EQ(picture.GetWindowRect(), (os::RECT{10, 10, 30, 30})) << "the skin's size";
  EXPECT_EQ(PixelAt({15, 15}), kButtonSkin.colors[2]);
  Press({15, 15});
  EXPECT_EQ(PixelAt({15, 15}), kButtonSkin.colors[2]);
  Release({15, 15});
  EXPECT_TRUE(picture.SetIcon(1));
  EXPECT_FALSE(picture.SetIcon(-1));
  EXPECT_EQ(PixelAt({15, 15}), kButtonSkin.colors[1]);
}

TEST_F(ControlsTest, TextMeasuresItsTextAndKeepsALineWhenEmpty) {
  MakeHost("<text name='label' fontSize='20'>00:12:00</text><text name='empty' y='40' fontSize='20'/>");
  SStatic& label = Find<SStatic>("label");
  const os::SIZE text = TextRenderer::Measure(L"00:12:00", label.GetTextStyle().font);
  EXPECT_EQ(label.GetWindowRect().Width(), text.cx);
  EXPECT_EQ(label.GetWindowRect().Height(), text.cy);
  EXPECT_EQ(Find<SStatic>("empty").GetWindowRect().Height(), text.cy);
}

// Layout keeps each text's measure until the text or its font changes.
TEST_F(ControlsTest, TextIsMeasuredAgainWhenItsTextOrFontChanges) {
  MakeHost("<text name='label' fontSize='20'>00:12:00</text>");
  SStatic& label = Find<SStatic>("label");
  const auto width = [&] {
    host_->UpdateNow();
    return label.GetWindowRect().Width();
  };
  const auto measured = [&](const wchar_t* text) { return TextRenderer::Measure(text, label.GetTextStyle().font).cx; };
  EXPECT_EQ(width(), measured(L"00:12:00"));
  label.SetWindowText(L"1:00:12:00");
  EXPECT_EQ(width(), measured(L"1:00:12:00"));
  label.SetAttribute("fontSize", "30");
  EXPECT_EQ(width(), measured(L"1:00:12:00"));
  EXPECT_GT(width(), TextRenderer::Measure(L"1:00:12:00", Font{.size = 20}).cx);
  label.SetAttribute("weight", "700");
  EXPECT_EQ(width(), measured(L"1:00:12:00"));
}

// The whole way from the X server: a real pointer drags the thumb.
TEST_F(ControlsTest, RealPointerDragsTheSliderThumb) {
  MakeHost(kSlider + "/>");
  const std::vector<int>& positions = RecordPositions("slider");
  host_->SetWindowPos(100, 100);
  host_->ShowWindow(os::SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return host_->IsWindowVisible(); }));
  const os::POINT thumb = ThumbMiddle(30);
  const std::string command = "xdotool mousemove " + std::to_string(100 + thumb.x) + " " +
                              std::to_string(100 + thumb.y) + " mousedown 1 mousemove 300 300 mousemove 400 160 mouseup 1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  SSliderBar& slider = Find<SSliderBar>("slider");
  EXPECT_TRUE(PumpUntil([&] { return !positions.empty() && positions.back() == 100 && !slider.IsDragging(); }));
}

}  // namespace
}  // namespace toolkit
