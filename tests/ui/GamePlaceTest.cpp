// The game's place after a move the window manager announced.
#include "GamePlace.h"

#include <gtest/gtest.h>

#include <optional>

namespace ui {
namespace {

// A 1200 × 700 client area under a 30-pixel title bar, 4-pixel borders.
const GamePlace kPlace{{146, 70, 1354, 804}, {150, 100, 1350, 800}};

TEST(GamePlaceTest, TheFrameMovesWithTheAnnouncedClientAreaUnlessItsSizeChanged) {
  struct Case {
    const char* what;
    os::RECT announced;
    std::optional<GamePlace> expected;
  };
  const Case cases[] = {
      {"moved right and up", {190, 98, 1390, 798}, GamePlace{{186, 68, 1394, 802}, {190, 98, 1390, 798}}},
      {"moved left and down", {0, 400, 1200, 1100}, GamePlace{{-4, 370, 1204, 1104}, {0, 400, 1200, 1100}}},
      {"announced where it was", kPlace.clientArea, kPlace},
      {"grown", {150, 100, 1400, 800}, std::nullopt},
      {"moved and shrunk", {10, 10, 1210, 700}, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(kPlace.MovedTo(test.announced), test.expected) << test.what;
  }
}

}  // namespace
}  // namespace ui
