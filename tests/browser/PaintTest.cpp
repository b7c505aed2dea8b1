#include "BrowserFixture.h"

namespace browser_test {
namespace {

using Pixel = std::array<std::uint8_t, 4>;
constexpr Pixel kOpaqueRed{0, 0, 255, 255};
constexpr Pixel kOpaqueBlue{255, 0, 0, 255};
constexpr Pixel kOpaqueGreen{0, 128, 0, 255};

constexpr const char* kColours =
    "<html><body style='margin:0'>"
    "<div id=top style='width:100px;height:50px;background:#ff0000'></div>"
    "<div style='width:100px;height:50px;background:rgb(0,0,255)'></div></body></html>";

class PaintTest : public BrowserFixture {
 protected:
  bool LoadColours() {
    Server().Serve("/colours.html", kColours);
    return Load(Server().Url("/colours.html")) &&
           PumpUntil([&] { return !client_->IsPixelsEmpty() && client_->PixelAt(10, 10) == kOpaqueRed; });
  }
};

TEST_F(PaintTest, PaintsKnownColoursAtTheViewSizeAndLeavesUnpaintedAreasTransparent) {
  ASSERT_TRUE(LoadColours());
  EXPECT_EQ(client_->paintWidth, 320);
  EXPECT_EQ(client_->paintHeight, 200);
  EXPECT_EQ(client_->PixelAt(10, 60), kOpaqueBlue);
  EXPECT_EQ(client_->PixelAt(200, 150), (Pixel{0, 0, 0, 0}));
}

TEST_F(PaintTest, APageChangeRepaintsWithoutBeingAsked) {
  ASSERT_TRUE(LoadColours());
  client_->browser->GetMainFrame()->ExecuteJavaScript("document.getElementById('top').style.background = 'green'",
                                                      "", 0);
  EXPECT_TRUE(PumpUntil([&] { return client_->PixelAt(10, 10) == kOpaqueGreen; }));
}

// A repaint of the host shows the last picture and costs the engine
// nothing: a fresh picture comes only when the page changes.
TEST_F(PaintTest, InvalidatePaintsTheLastPictureBeforeItReturnsAndAsksForNoOther) {
  ASSERT_TRUE(LoadColours());
  ASSERT_EQ(Evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"), "[object Promise]");
  PumpUntil([] { return false; }, std::chrono::milliseconds{300});
  const int before = client_->paintCount;
  for (int i = 1; i <= 20; ++i) {
    client_->browser->GetHost()->Invalidate(PET_VIEW);
    EXPECT_EQ(client_->paintCount, before + i);
  }
  EXPECT_EQ(client_->PixelAt(10, 10), kOpaqueRed);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(Evaluate(std::to_string(i)), std::to_string(i));
  }
  EXPECT_EQ(client_->paintCount, before + 20);
}

TEST_F(PaintTest, AStaticPageSendsNoFrames) {
  ASSERT_TRUE(LoadColours());
  // Let the load's last frames arrive: a round trip through the page that
  // follows its rendering.
  ASSERT_EQ(Evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"), "[object Promise]");
  PumpUntil([] { return false; }, std::chrono::milliseconds{300});
  const int settled = client_->paintCount;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(Evaluate(std::to_string(i)), std::to_string(i));
  }
  EXPECT_EQ(client_->paintCount, settled);
}

TEST_F(PaintTest, FramesComeInDevicePixelsAtTheScreenScale) {
  // The engine draws at the scale of the page that starts it.
  StopRuntime();
  ASSERT_TRUE(StartRuntime());
  client_ = BrowserTestClient::Make();
  client_->deviceScale = 2.0f;
  ASSERT_TRUE(CreateBrowser(client_));
  ASSERT_TRUE(LoadColours());
  EXPECT_TRUE(PumpUntil([&] { return client_->paintWidth == 640 && client_->paintHeight == 400; }));
  EXPECT_EQ(Evaluate("devicePixelRatio"), "2");
  EXPECT_EQ(client_->PixelAt(20, 20), kOpaqueRed);
  EXPECT_EQ(client_->PixelAt(20, 120), kOpaqueBlue);
  // drawn at that scale, not stretched: the edges stay sharp
  EXPECT_EQ(client_->PixelAt(199, 99), kOpaqueRed);
  EXPECT_EQ(client_->PixelAt(200, 99), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(client_->PixelAt(199, 100), kOpaqueBlue);
}

TEST_F(PaintTest, AResizeRepaintsAtTheNewSize) {
  ASSERT_TRUE(LoadColours());
  client_->viewRect = {0, 0, 200, 120};
  client_->browser->GetHost()->WasResized();
  EXPECT_TRUE(PumpUntil([&] { return client_->paintWidth == 200 && client_->paintHeight == 120; }));
  EXPECT_EQ(Evaluate("innerWidth + 'x' + innerHeight"), "200x120");
}

}  // namespace
}  // namespace browser_test
