#include "ProgramControls.h"

#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestResources.h"
#include "GameBtn.h"
#include "SCefBrowser.h"
#include "SCheckBoxEx.h"
#include "SHostWnd.h"
#include "SShellTray.h"
#include "ToolkitEnvironment.h"

namespace controls {
namespace {

using testing_support::ToolkitEnvironment;

class ProgramControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { environment_ = new ToolkitEnvironment(toolkit::ControlsTestResources()); }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }

  static ToolkitEnvironment* environment_;
};

ToolkitEnvironment* ProgramControlsTest::environment_ = nullptr;

TEST_F(ProgramControlsTest, RegistersEachControlUnderItsTag) {
  toolkit::ObjectFactory factory;
  RegisterProgramControls(factory);
  struct Case {
    const char* tag;
    bool (*isRightClass)(const toolkit::SWindow*);
  };
  const Case cases[] = {
      {"shellnotifyicon", [](const toolkit::SWindow* w) { return dynamic_cast<const SShellTray*>(w) != nullptr; }},
      {"checkex", [](const toolkit::SWindow* w) { return dynamic_cast<const SCheckBoxEx*>(w) != nullptr; }},
      {"GameBtn", [](const toolkit::SWindow* w) { return dynamic_cast<const GameBtn*>(w) != nullptr; }},
      {"CefBrowser", [](const toolkit::SWindow* w) { return dynamic_cast<const SCefBrowser*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<toolkit::SWindow> window = factory.CreateWindowByName(c.tag);
    ASSERT_NE(window, nullptr) << c.tag;
    EXPECT_TRUE(c.isRightClass(window.get())) << c.tag;
    EXPECT_TRUE(window->IsClass(c.tag)) << c.tag;
    EXPECT_TRUE(window->IsClass("window")) << c.tag;
  }
}

TEST_F(ProgramControlsTest, ALayoutUsesTheControlsByTag) {
  RegisterProgramControls(environment_->App().Factory());
  toolkit::SHostWnd host("LAYOUT:xml_controls");
  ASSERT_NE(host.Create(0, 0, 0, 0, 0, 0, 0), 0u);
  host.UpdateNow();

  const auto* entry = host.FindChildByName2<GameBtn>("helltide_option");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->GetParts().btn, nullptr);
  EXPECT_EQ(entry->GetParts().title->GetWindowText(), L"地狱狂潮");
  // The entry's button shows its skin's normal state.
  const os::RECT& button = entry->GetParts().btn->GetWindowRect();
  EXPECT_EQ(ToolkitEnvironment::PixelAt(host.Canvas(), button.left + 4, button.top + 4),
            (toolkit::Color{0x20, 0x50, 0xA0, 255}));

  const auto* box = host.FindChildByName2<SCheckBoxEx>("cb_helltide");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsClass("check"));

  const auto* tray = host.FindChildByName2<SShellTray>("tray_008");
  ASSERT_NE(tray, nullptr);
  ASSERT_NE(tray->Icon(), nullptr);
  EXPECT_TRUE(tray->Icon()->IsAdded());
  EXPECT_EQ(tray->Icon()->Tip(), L"Emberwatch");
}

}  // namespace
}  // namespace controls
