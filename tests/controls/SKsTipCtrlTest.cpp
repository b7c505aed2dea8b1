#include "SKsTipCtrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ControlsTestResources.h"
#include "DesktopWindows.h"
#include "SKsToolTipFactory.h"
#include "TextRenderer.h"
#include "ToolkitEnvironment.h"
#include "WindowApi.h"

namespace controls {
namespace {

using namespace std::chrono_literals;
using testing_support::ToolkitEnvironment;

// The program's factory, remembering the tip it made last so the test can look at it.
class TipKeepingFactory : public toolkit::IToolTipFactory {
 public:
  std::unique_ptr<toolkit::IToolTip> CreateToolTip(os::HWND owner) override {
    std::unique_ptr<toolkit::IToolTip> tip = factory_.CreateToolTip(owner);
    if (tip) {
      last_ = dynamic_cast<SKsTipCtrl*>(tip.get());
    }
    return tip;
  }
  void DestroyToolTip(std::unique_ptr<toolkit::IToolTip> tip) override {
    if (tip.get() == last_) {
      last_ = nullptr;
    }
    factory_.DestroyToolTip(std::move(tip));
  }
  SKsTipCtrl* Last() const { return last_; }

 private:
  SKsToolTipFactory factory_;
  SKsTipCtrl* last_ = nullptr;
};

class SKsTipCtrlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    environment_ = new ToolkitEnvironment(toolkit::ControlsTestResources());
    if (environment_->IsReady()) {
      auto factory = std::make_unique<TipKeepingFactory>();
      factory_ = factory.get();
      environment_->App().SetToolTipFactory(std::move(factory));
    }
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }
  void TearDown() override { environment_->App().SetUserScale(100); }

  // Shows the tip-target layout at x, y (root coordinates) and takes its tip.
  void ShowTarget(int x, int y) {
    host_ = std::make_unique<toolkit::SHostWnd>("LAYOUT:xml_tip_target");
    ASSERT_NE(host_->Create(0, 0, 0, x, y, 0, 0), 0u);
    host_->ShowWindow(os::SW_SHOW);
    ASSERT_TRUE(environment_->PumpUntil([&] { return host_->IsWindowVisible(); }));
    host_->UpdateNow();
    tip_ = factory_->Last();
    ASSERT_NE(tip_, nullptr);
    target_ = host_->FindChildByName("target");
    ASSERT_NE(target_, nullptr);
  }

  // Moves the pointer to a point of the host (client coordinates, layout
  // pixels); returns it in root coordinates.
  os::POINT PointAt(os::POINT point, const std::string& action = "") {
    const os::RECT screen = host_->GetWindowRect();
    const toolkit::ScreenScale scale = host_->GetScale();
    const os::POINT root{screen.left + scale.ToScreen(point.x), screen.top + scale.ToScreen(point.y)};
    EXPECT_EQ(ToolkitEnvironment::Run("xdotool mousemove " + std::to_string(root.x) + " " + std::to_string(root.y) +
                                      " " + action),
              0);
    return root;
  }
  os::POINT TargetCentre() const {
    const os::RECT& rect = target_->GetWindowRect();
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  // Off the target, onto the host's bare root: the host forgets the tip.
  void LeaveTarget() { PointAt({3, 3}); }

  // Sets the target's tip and brings the pointer onto it from outside; the
  // pointer's root position.
  os::POINT Hover(const std::string& tip) {
    LeaveTarget();
    EXPECT_TRUE(environment_->PumpUntil([&] { return !tip_->IsWindowVisible(); }));
    EXPECT_TRUE(target_->SetAttribute("tip", tip));
    return PointAt(TargetCentre());
  }

  bool AwaitTip(std::chrono::milliseconds deadline = 3s) {
    return environment_->PumpUntil([&] { return tip_->IsWindowVisible(); }, deadline);
  }

  static ToolkitEnvironment* environment_;
  static TipKeepingFactory* factory_;
  std::unique_ptr<toolkit::SHostWnd> host_;
  SKsTipCtrl* tip_ = nullptr;
  toolkit::SWindow* target_ = nullptr;
};

ToolkitEnvironment* SKsTipCtrlTest::environment_ = nullptr;
TipKeepingFactory* SKsTipCtrlTest::factory_ = nullptr;

TEST_F(SKsTipCtrlTest, AppearsHalfASecondAfterThePointerEntersBelowThePointer) {
  ShowTarget(100, 100);
  LeaveTarget();
  const auto entered = std::chrono::steady_clock::now();
  const os::POINT pointer = PointAt(TargetCentre());
  ASSERT_TRUE(AwaitTip());
  EXPECT_GE(std::chrono::steady_clock::now() - entered, 450ms);

  toolkit::SWindow* label = tip_->FindChildByName("txt_tip");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetWindowText(), L"hello");
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::RECT rect = tip_->GetWindowRect();
    return rect.left == pointer.x && rect.top == pointer.y + SKsTipCtrl::kPointerOffset;
  }));
}

// At 200 % the tip is drawn twice as large, and as far below the pointer as
// the owner's scale puts its offset.
TEST_F(SKsTipCtrlTest, AtTwiceTheScaleItIsTwiceAsLargeAndAsFarBelowThePointer) {
  environment_->App().SetUserScale(200);
  ShowTarget(100, 100);
  const os::POINT pointer = Hover("hello");
  ASSERT_TRUE(AwaitTip());
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::RECT rect = tip_->GetWindowRect();
    return rect.left == pointer.x && rect.top == pointer.y + 2 * SKsTipCtrl::kPointerOffset;
  })) << tip_->GetWindowRect().left << "," << tip_->GetWindowRect().top;
  EXPECT_EQ(tip_->GetClientSize(), toolkit::ScreenScale(200).ToScreen(tip_->Canvas().Size()));
  EXPECT_GT(tip_->Canvas().Size().cx, 0);
}

TEST_F(SKsTipCtrlTest, APointerMovingOnInsideTheAreaDoesNotPostponeIt) {
  ShowTarget(100, 100);
  LeaveTarget();
  const auto entered = std::chrono::steady_clock::now();
  os::POINT point = TargetCentre();
  PointAt(point);
  auto moved = entered;
  // One pixel every 100 ms, for as long as the tip is not there.
  ASSERT_TRUE(environment_->PumpUntil([&] {
    if (std::chrono::steady_clock::now() - moved >= 100ms) {
      point.x += (point.x % 2 == 0) ? 1 : -1;
      PointAt(point);
      moved = std::chrono::steady_clock::now();
    }
    return tip_->IsWindowVisible();
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - entered, 450ms);
}

TEST_F(SKsTipCtrlTest, StaysInsideTheWorkAreaNearTheScreensCorner) {
  const std::unique_ptr<os::DesktopWindows> desktop = os::DesktopWindows::Open();
  ASSERT_NE(desktop, nullptr);
  os::RECT area;
  ASSERT_TRUE(desktop->GetWorkArea(0, area));
  const std::string text = "a tip long enough to pass the right edge of the screen";
  ShowTarget(100, 100);
  Hover(text);
  ASSERT_TRUE(AwaitTip());
  const os::SIZE size = tip_->GetClientSize();

  // The pointer where the tip, 18 pixels below it, would pass the right and
  // bottom edges, yet close enough to the bottom that the moved tip stays
  // below it (a tip under the pointer would take the pointer from the owner).
  const os::POINT pointer{area.right - 60, area.bottom - size.cy - 9};
  const os::POINT centre = TargetCentre();
  ASSERT_TRUE(host_->SetWindowPos(pointer.x - centre.x, pointer.y - centre.y));
  ASSERT_TRUE(environment_->PumpUntil([&] { return host_->GetWindowRect().left == pointer.x - centre.x; }));
  EXPECT_EQ(Hover(text), pointer);
  ASSERT_TRUE(AwaitTip());
  EXPECT_TRUE(environment_->PumpUntil([&] {
    const os::RECT rect = tip_->GetWindowRect();
    return rect.right == area.right && rect.bottom == area.bottom;
  }));
  const os::RECT rect = tip_->GetWindowRect();
  EXPECT_LT(rect.left, pointer.x);
  EXPECT_GT(rect.top, pointer.y);
}

TEST_F(SKsTipCtrlTest, BuildsItsContentFromPlainTextOrMarkup) {
  ShowTarget(100, 100);
  struct Case {
    const char* tip;
    std::function<void(SKsTipCtrl&)> check;
  };
  const auto labelOf = [](SKsTipCtrl& tip) { return tip.FindChildByName("txt_tip"); };
  const Case cases[] = {
      {R"(a\nb)",
       [&](SKsTipCtrl& tip) {
         toolkit::SWindow* label = labelOf(tip);
         ASSERT_NE(label, nullptr);
         EXPECT_EQ(label->GetWindowText(), L"a\nb");
         const int line = toolkit::TextRenderer::Measure(L"a", label->GetTextStyle().font).cy;
         EXPECT_GE(label->GetWindowRect().Height(), 2 * line);
       }},
      {"plain <b>unclosed",
       [&](SKsTipCtrl& tip) {
         ASSERT_NE(labelOf(tip), nullptr);
         EXPECT_EQ(labelOf(tip)->GetWindowText(), L"plain <b>unclosed");
       }},
      {R"(<text name="markup_child" color="#FF0000">red</text>)",
       [&](SKsTipCtrl& tip) {
         toolkit::SWindow* child = tip.FindChildByName("markup_child");
         ASSERT_NE(child, nullptr);
         EXPECT_EQ(child->GetParent(), tip.GetRoot());
         EXPECT_EQ(child->GetWindowText(), L"red");
         ASSERT_NE(labelOf(tip), nullptr);
         EXPECT_TRUE(labelOf(tip)->GetWindowText().empty());
       }},
      {R"(<SOUI width="content" height="content"><root name="custom_root" padding="3"><text name="custom_text">whole</text></root></SOUI>)",
       [&](SKsTipCtrl& tip) {
         EXPECT_EQ(tip.GetRoot()->GetName(), "custom_root");
         EXPECT_NE(tip.FindChildByName("custom_text"), nullptr);
         EXPECT_EQ(labelOf(tip), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    Hover(c.tip);
    ASSERT_TRUE(AwaitTip());
    c.check(*tip_);
    // The window fits what it shows.
    EXPECT_EQ(tip_->GetClientSize(), tip_->GetRoot()->GetDesiredSize());
  }
}

TEST_F(SKsTipCtrlTest, AClickOrLeavingTheAreaHidesIt) {
  ShowTarget(100, 100);
  Hover("hello");
  ASSERT_TRUE(AwaitTip());
  PointAt(TargetCentre(), "click 1");
  EXPECT_TRUE(environment_->PumpUntil([&] { return !tip_->IsWindowVisible(); }));

  Hover("again");
  ASSERT_TRUE(AwaitTip());
  LeaveTarget();
  EXPECT_TRUE(environment_->PumpUntil([&] { return !tip_->IsWindowVisible(); }));
}

TEST_F(SKsTipCtrlTest, TheTipWindowGoesWithItsOwner) {
  ShowTarget(100, 100);
  const os::HWND tipWindow = tip_->Handle();
  ASSERT_NE(tipWindow, 0u);
  EXPECT_TRUE(os::IsWindow(tipWindow));
  host_.reset();
  EXPECT_EQ(factory_->Last(), nullptr);
  EXPECT_FALSE(os::IsWindow(tipWindow));
}

}  // namespace
}  // namespace controls
