#include "SCheckBoxEx.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ProgramControlsSuite.h"
#include "SHostWnd.h"
#include "TextRenderer.h"
#include "ToolkitEnvironment.h"

namespace controls {
namespace {

using testing_support::ToolkitEnvironment;

// The check skin of the fixture is 16 pixels wide.
constexpr int kCheckWidth = 16;

class SCheckBoxExTest : public ProgramControlsSuite {
 protected:

  // The controls layout, laid out and painted.
  toolkit::SHostWnd& ShowControls() {
    host_ = std::make_unique<toolkit::SHostWnd>("LAYOUT:xml_controls");
    EXPECT_NE(host_->Create(0, 0, 0, 0, 0, 0, 0), 0u);
    host_->UpdateNow();
    return *host_;
  }

  static os::SIZE TextSize(const SCheckBoxEx& box) {
    return toolkit::TextRenderer::Measure(box.GetWindowText(), box.GetTextStyle().font);
  }

  // The first column of `rect` holding a pixel of the boxes' cyan text.
  std::optional<int> FirstTextColumn(const os::RECT& rect) const {
    for (int x = rect.left; x < rect.right; ++x) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        const toolkit::Color pixel = ToolkitEnvironment::PixelAt(host_->Canvas(), x, y);
        if (pixel.g > 128 && pixel.b > 128 && pixel.r < 80) {
          return x;
        }
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<toolkit::SHostWnd> host_;
};


TEST_F(SCheckBoxExTest, AsksForSkinSpacingAndTextAndDrawsTheTextAfterTheSpacing) {
  toolkit::SHostWnd& host = ShowControls();
  struct Case {
    const char* name;
    int spacing;
  };
  for (const Case& c : {Case{"cb_helltide", 8}, Case{"cb_plain", SCheckBoxEx::kDefaultSpacing}}) {
    SCOPED_TRACE(c.name);
    auto* box = host.FindChildByName2<SCheckBoxEx>(c.name);
    ASSERT_NE(box, nullptr);
    const os::SIZE text = TextSize(*box);
    EXPECT_EQ(box->GetDesiredSize(), (os::SIZE{kCheckWidth + c.spacing + text.cx, std::max(16, text.cy)}));

    const os::RECT& rect = box->GetWindowRect();
    const std::optional<int> column = FirstTextColumn(rect);
    ASSERT_TRUE(column.has_value());
    // The first glyph may start a pixel or two into its box.
    EXPECT_GE(*column, rect.left + kCheckWidth + c.spacing);
    EXPECT_LE(*column, rect.left + kCheckWidth + c.spacing + 3);
  }
}

TEST_F(SCheckBoxExTest, SpacingTakesPixelsWithOrWithoutAUnit) {
  struct Case {
    const char* value;
    bool isTaken;
    int spacing;
  };
  const Case cases[] = {
      {"8", true, 8},       {"12px", true, 12}, {"6dp", true, 6},   {"0", true, 0},
      {"-1", false, 4},     {"8em", false, 4},  {"px", false, 4},   {"", false, 4},
      {"1001", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SCheckBoxEx box;
    ASSERT_TRUE(box.SetAttribute("skin", "check_states"));
    ASSERT_TRUE(box.SetAttribute("text", "abc"));
    EXPECT_EQ(box.SetAttribute("spacing", c.value), c.isTaken);
    EXPECT_EQ(box.GetDesiredSize().cx, kCheckWidth + c.spacing + TextSize(box).cx);
  }
}

}  // namespace
}  // namespace controls
