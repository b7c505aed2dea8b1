#include "BrowserFixture.h"

namespace browser_test {
namespace {

class PaintTest : public BrowserFixture {};

TEST_F(PaintTest, PaintsKnownColoursAndLeavesTheRestTransparent) {
  Server().Serve("/colours.html",
                 "<html><body style='margin:0'><div style='width:100px;height:50px;background:#ff0000'></div>"
                 "<div style='width:100px;height:50px;background:rgb(0,0,255)'></div></body></html>");
  ASSERT_TRUE(Load(Server().Url("/colours.html")));
  ASSERT_TRUE(PumpUntil([&] {
    return client_->paintWidth == 320 && client_->paintHeight == 200 && client_->PixelAt(10, 10)[2] == 255;
  }));
  EXPECT_EQ(client_->PixelAt(10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(client_->PixelAt(10, 60), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(client_->PixelAt(200, 150)[3], 0);
}

}  // namespace
}  // namespace browser_test
