#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "ControlsTestResources.h"
#include "ProgramControls.h"
#include "RecordingBrowser.h"
#include "SCefBrowser.h"
#include "SCheckBoxEx.h"
#include "SHostWnd.h"
#include "ToolkitEnvironment.h"

namespace controls {
namespace {

using testing_support::ToolkitEnvironment;

// A page picture: a horizontal red-to-blue ramp with a transparent hole in
// the middle, through which the host's background shows.
std::vector<std::uint32_t> RampWithHole(int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool isHole = x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3;
      const auto red = static_cast<std::uint32_t>(255 - x * 255 / width);
      const auto blue = static_cast<std::uint32_t>(x * 255 / width);
      pixels.push_back(isHole ? 0u : 0xFF000000u | (red << 16) | blue);
    }
  }
  return pixels;
}

// The program's controls with a web page beside them, as the event-page
// dialog will show one; saved as screenshots/browser_gallery.png.
TEST(BrowserGalleryTest, APageSitsAmongTheProgramControls) {
  ToolkitEnvironment environment(toolkit::ControlsTestResources(), RegisterProgramControls);
  ASSERT_TRUE(environment.IsReady());
  toolkit::SHostWnd host("LAYOUT:browser_gallery");
  pugi::xml_document document;
  document.load_string(
      "<soui name=\"browser_gallery\" title=\"Browser gallery\" width=\"420\" height=\"220\">"
      "<root name=\"wnd\" layout=\"vbox\" gap=\"6\" padding=\"8\" background=\"#202838\">"
      "<checkex name=\"cb_page\" skin=\"check_states\" spacing=\"8\" color=\"#00FFFF\">显示活动地图</checkex>"
      "<CefBrowser name=\"page\" width=\"full\" height=\"full\" OverflowXHidden=\"1\"/>"
      "</root></soui>");
  ASSERT_TRUE(host.InitFromXml(document.document_element()));
  ASSERT_NE(host.Create(0, 0, 0, 0, 0, 0, 0), 0u);
  auto* page = host.FindChildByName2<SCefBrowser>("page");
  ASSERT_NE(page, nullptr);
  const auto browser = std::make_shared<testing_support::RecordingBrowser>();
  page->GetClientHandler()->SetDelegate(page);
  page->GetClientHandler()->OnAfterCreated(browser);
  host.ShowWindow(os::SW_SHOW);
  ASSERT_TRUE(environment.PumpUntil([&] { return host.IsShown() && !host.Canvas().IsDirty(); }));

  const os::RECT rect = page->GetWindowRect();
  const std::vector<std::uint32_t> picture = RampWithHole(rect.Width(), rect.Height());
  browser->Host().onInvalidate = [&](browser::cef_paint_element_type_t type) {
    page->OnPaint(browser, type, {}, picture.data(), rect.Width(), rect.Height());
  };
  host.InvalidateRect({0, 0, 420, 220});
  host.UpdateNow();
  ASSERT_EQ(cairo_surface_write_to_png(host.Canvas().Surface(),
                                       ToolkitEnvironment::ScreenshotPath("browser_gallery.png").c_str()),
            CAIRO_STATUS_SUCCESS);

  const toolkit::Color background{0x20, 0x28, 0x38, 255};
  EXPECT_EQ(ToolkitEnvironment::PixelAt(host.Canvas(), rect.left + 1, rect.top + 1), (toolkit::Color{255, 0, 0, 255}));
  EXPECT_EQ(ToolkitEnvironment::PixelAt(host.Canvas(), rect.left + rect.Width() / 2, rect.top + rect.Height() / 2),
            background);
  const toolkit::Color right = ToolkitEnvironment::PixelAt(host.Canvas(), rect.right - 2, rect.top + 1);
  EXPECT_GT(right.b, 240);
  EXPECT_LT(right.r, 15);
  const os::RECT box = host.FindChildByName("cb_page")->GetWindowRect();
  EXPECT_NE(ToolkitEnvironment::PixelAt(host.Canvas(), box.left + 8, box.top + 8), background);
}

}  // namespace
}  // namespace controls
