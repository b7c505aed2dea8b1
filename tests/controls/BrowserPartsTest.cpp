#include <gtest/gtest.h>

#include "ClickSeries.h"
#include "OsrBitmap.h"
#include "PopupPlacement.h"
#include "ViewScale.h"

namespace controls {
namespace {

TEST(PopupPlacementTest, KeepsThePopupInsideTheView) {
  struct Case {
    browser::CefRect origin;
    os::RECT drawn;
    os::POINT offset;
  };
  const os::SIZE view{600, 450};
  const Case cases[] = {
      {{500, 400, 300, 200}, {300, 250, 600, 450}, {200, 150}},
      {{-10, 50, 300, 200}, {0, 50, 300, 250}, {-10, 0}},
      {{10, 20, 30, 40}, {10, 20, 40, 60}, {0, 0}},
      {{0, 0, 700, 500}, {0, 0, 700, 500}, {0, 0}},  // larger than the view: from the top-left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin.x);
    PopupPlacement popup;
    popup.Place(c.origin, view);
    EXPECT_TRUE(popup.IsShown());
    EXPECT_EQ(popup.Rect(), c.drawn);
    EXPECT_EQ(popup.Offset(), c.offset);
  }
}

TEST(PopupPlacementTest, APopupWithoutAreaOrClosedShiftsNothing) {
  PopupPlacement popup;
  popup.Place({10, 10, 0, 40}, {600, 450});
  EXPECT_FALSE(popup.IsShown());
  popup.Place({500, 400, 300, 200}, {600, 450});
  EXPECT_EQ(popup.Apply({310, 260}), (os::POINT{510, 410}));
  EXPECT_EQ(popup.Apply({299, 260}), (os::POINT{299, 260}));
  popup.Close();
  EXPECT_FALSE(popup.IsShown());
  EXPECT_EQ(popup.Apply({310, 260}), (os::POINT{310, 260}));
}

TEST(ClickSeriesTest, APressContinuesTheSeriesOnlyNearSoonAndWithTheSameButton) {
  ClickSeries series;
  const std::int64_t start = 5'000;
  EXPECT_TRUE(series.IsBroken({10, 10}, start));
  EXPECT_EQ(series.Press(browser::MBT_LEFT, {10, 10}, start, true), 1);
  EXPECT_FALSE(series.IsBroken({12, 8}, start + 500));  // half of 4 x 4 pixels, 500 ms
  EXPECT_TRUE(series.IsBroken({13, 10}, start + 100));
  EXPECT_TRUE(series.IsBroken({10, 10}, start + 501));
  EXPECT_EQ(series.Press(browser::MBT_LEFT, {12, 8}, start + 100, false), 2);
  EXPECT_EQ(series.Press(browser::MBT_RIGHT, {12, 8}, start + 200, false), 1);
  series.Reset();
  EXPECT_EQ(series.Count(), 0);
  EXPECT_TRUE(series.IsBroken({0, 0}, start + 250));
}

TEST(OsrBitmapTest, AnOriginAddressesThePictureInOuterCoordinates) {
  OsrBitmap bitmap(4, 3);
  bitmap.SetOrigin({20, 10});
  cairo_t* cr = cairo_create(bitmap.Surface());
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 21, 11, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(bitmap.Surface());
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(bitmap.Surface()));
  const int stride = cairo_image_surface_get_stride(bitmap.Surface()) / 4;
  EXPECT_EQ(pixels[stride * 1 + 1], 0xFFFF0000u);
  EXPECT_EQ(pixels[0], 0u);

  const std::uint32_t page[] = {1, 2, 3, 4, 5, 6};
  bitmap.CopyPixels(page, 3, 2);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  const auto* copied = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(bitmap.Surface()));
  EXPECT_EQ(copied[cairo_image_surface_get_stride(bitmap.Surface()) / 4 + 2], 6u);
}

TEST(ViewScaleTest, ConvertsToTheNearestPixelWithHalvesAwayFromZero) {
  ViewScale scale;
  EXPECT_EQ(scale.Factor(), 1.0f);
  EXPECT_EQ(scale.ToLogical(37), 37);
  scale.SetPercent(200);
  EXPECT_EQ(scale.ToLogical(3), 2);
  EXPECT_EQ(scale.ToLogical(-3), -2);
  EXPECT_EQ(scale.ToLogical(4), 2);
  scale.SetPercent(125);
  EXPECT_EQ(scale.ToDevice(2), 3);    // 2.5
  EXPECT_EQ(scale.ToDevice(-2), -3);  // -2.5
  EXPECT_EQ(scale.ToDevice(3), 4);    // 3.75
}

}  // namespace
}  // namespace controls
