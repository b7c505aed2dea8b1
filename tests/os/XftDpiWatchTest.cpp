#include "XftDpiWatch.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "X11DisplayTest.h"

namespace os {
namespace {

TEST(XftDpiParseTest, ReadsTheLastXftDpiOfTheResources) {
  const struct {
    const char* resources;
    std::optional<double> dpi;
  } cases[] = {
      {"Xft.dpi:\t192\n", 192.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
      {"  Xft.dpi :  120  \n", 120.0},
      {"Xft.dpi:\t96.5", 96.5},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},
      {"Xft.dpi:\t192\nXft.dpi:\tlarge\n", std::nullopt},
      {"", std::nullopt},
      {"Xft.dpi\t192\n", std::nullopt},
      {"*dpi:\t192\nXft.dpix:\t192\nxft.dpi:\t192\n", std::nullopt},
      {"Xft.dpi:\t\n", std::nullopt},
      {"Xft.dpi:\t192px\n", std::nullopt},
      {"Xft.dpi:\t23\n", std::nullopt},
      {"Xft.dpi:\t961\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"Xft.dpi:\tnan\n", std::nullopt},
      {"Xft.dpi:\t1e400\n", std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.resources);
    EXPECT_EQ(XftDpiWatch::ParseDpi(test.resources), test.dpi);
  }
}

class XftDpiWatchTest : public testing_support::X11DisplayTest<> {
 protected:
  void SetResources(const std::string& resources) {
    XChangeProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(probe_, False);
  }
  void RemoveResources() {
    XDeleteProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER);
    XSync(probe_, False);
  }
};

TEST_F(XftDpiWatchTest, FollowsTheResourcesOfTheRootWhileTheyChange) {
  SetResources("Xft.dpi:\t192\n");
  std::vector<double> changes;
  XftDpiWatch watch(*display_, [&](double dpi) { changes.push_back(dpi); });
  EXPECT_EQ(watch.Dpi(), 192.0) << "read at the start";

  SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
  ASSERT_TRUE(PumpUntil([&] { return changes.size() == 1; }));
  EXPECT_EQ(watch.Dpi(), 144.0);
  SetResources("Xft.antialias:\t0\nXft.dpi:\t144\n");
  RemoveResources();
  ASSERT_TRUE(PumpUntil([&] { return changes.size() == 2; }));
  EXPECT_EQ(changes, (std::vector<double>{144.0, XftDpiWatch::kDefaultDpi}))
      << "another resource's change is no change of the scale; none left is 96";
}

// The root reports what all its listeners ask for: another listener (the
// tray's, which wants the root's structure notices) coming or going leaves
// the watch hearing the resources change.
TEST_F(XftDpiWatchTest, OtherListenersOfTheRootLeaveTheWatchHearing) {
  std::vector<double> changes;
  XftDpiWatch watch(*display_, [&](double dpi) { changes.push_back(dpi); });
  int otherEvents = 0;
  const int other = display_->AddRootListener(StructureNotifyMask, [&](const XEvent&) { ++otherEvents; });
  SetResources("Xft.dpi:\t120\n");
  ASSERT_TRUE(PumpUntil([&] { return changes.size() == 1; })) << "a listener added after the watch";
  EXPECT_GT(otherEvents, 0) << "every listener hears the root's events";
  const int heardWhileListening = otherEvents;
  display_->RemoveRootListener(other);
  SetResources("Xft.dpi:\t240\n");
  ASSERT_TRUE(PumpUntil([&] { return changes.size() == 2; })) << "a listener gone";
  EXPECT_EQ(changes, (std::vector<double>{120.0, 240.0}));
  EXPECT_EQ(otherEvents, heardWhileListening) << "nothing reaches a listener gone";
}

}  // namespace
}  // namespace os
