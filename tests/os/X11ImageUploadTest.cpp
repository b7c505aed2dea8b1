// Parts of a picture put on a 32-bit window through shared memory and
// through requests: the same pixels either way, only the parts asked for,
// and pictures larger than any put before.
#include "X11ImageUpload.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SharedSegments.h"
#include "XServerTest.h"

namespace os {
namespace {

using Transport = X11ImageUpload::Transport;

// Whole pictures go through a segment where one is offered; small parts of
// them in requests.
constexpr SIZE kSize{240, 160};
// Larger than `kSize` both ways: 300 x 240 x 4 is 288000 bytes against 153600, so room sized for
// the first picture cannot hold this one.
constexpr SIZE kLargerSize{300, 240};
// Left, top, right, bottom, the last two exclusive: 25 by 14 pixels, or 1400 bytes.
constexpr RECT kSmallPart{5, 6, 30, 20};

// A picture whose every pixel differs from its neighbours and from the same
// pixel of a picture with another seed.
std::vector<std::uint32_t> Picture(SIZE size, std::uint32_t seed) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      // Red steps by 7 per column and green by 5 per row, each wrapping at 256, while blue is the
      // seed itself. Pixel (2, 1) with seed 1 gives 2 * 7 + 1 = 15, 5 + 1 = 6 and 1, so
      // 0xFF0F0601.
      pixels.push_back(0xFF000000u | ((static_cast<std::uint32_t>(x) * 7 + seed) & 0xFF) << 16 |
                       ((static_cast<std::uint32_t>(y) * 5 + seed) & 0xFF) << 8 | (seed & 0xFF));
    }
  }
  return pixels;
}

// The upload draws over the test's own connection, the probe.
class X11ImageUploadTest
    : public testing_support::XServerTest<testing_support::Desktop{}, ::testing::TestWithParam<Transport>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XServerTest::SetUp());
    XVisualInfo visual{};
    ASSERT_NE(XMatchVisualInfo(probe_, DefaultScreen(probe_), 32, TrueColor, &visual), 0);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(probe_, DefaultRootWindow(probe_), visual.visual, AllocNone);
    window_ = XCreateWindow(probe_, DefaultRootWindow(probe_), 0, 0, kSize.cx, kSize.cy, 0, 32,
                            InputOutput, visual.visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(probe_, window_);
    gc_ = XCreateGC(probe_, window_, 0, nullptr);
    upload_ = std::make_unique<X11ImageUpload>(probe_, window_, gc_, 32, GetParam());
  }

  void TearDown() override {
    upload_.reset();
    if (gc_ != nullptr) {
      XFreeGC(probe_, gc_);
    }
    XServerTest::TearDown();
  }

  void Put(const std::vector<std::uint32_t>& picture, SIZE size, const std::vector<RECT>& areas) {
    // The pointer is to the whole picture's first pixel and the stride is a full row in bytes (240
    // * 4 = 960); the areas select from it at the same coordinates they have in the window.
    upload_->Put(reinterpret_cast<const unsigned char*>(picture.data()), size.cx * 4, areas);
  }

  // What the server holds of the window now, row by row.
  std::vector<std::uint32_t> Shown(SIZE size) {
    XSync(probe_, False);
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(probe_, window_, 0, 0, static_cast<unsigned int>(size.cx),
                              static_cast<unsigned int>(size.cy), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return pixels;
    }
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  Window window_ = 0;
  GC gc_ = nullptr;
  std::unique_ptr<X11ImageUpload> upload_;
};

TEST_P(X11ImageUploadTest, OnlyTheAreasAskedForChange) {
  const std::vector<std::uint32_t> before = Picture(kSize, 1);
  const std::vector<std::uint32_t> after = Picture(kSize, 2);
  // One small and one large area in a single call; the second is 169 by 119 pixels, 80444 bytes.
  // It stops one short of the window's last column and row, which must keep the old picture.
  const std::vector<RECT> changed{kSmallPart, {70, 40, 239, 159}};
  Put(before, kSize, {{0, 0, kSize.cx, kSize.cy}});
  Put(after, kSize, changed);

  std::vector<std::uint32_t> expected = before;
  for (const RECT& area : changed) {
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        expected[static_cast<std::size_t>(y * kSize.cx + x)] = after[static_cast<std::size_t>(y * kSize.cx + x)];
      }
    }
  }
  EXPECT_EQ(Shown(kSize), expected);
}

TEST_P(X11ImageUploadTest, PutsOfOneAreaInARowEndWithTheLast) {
  const RECT whole{0, 0, kSize.cx, kSize.cy};
  for (const std::uint32_t seed : {3u, 4u, 5u}) {
    // The picture is a temporary that is gone after this statement, and nothing waits for the
    // server between puts. Pixels read late, or overwritten too early, would show up in the final
    // comparison.
    Put(Picture(kSize, seed), kSize, {whole});
  }
  EXPECT_EQ(Shown(kSize), Picture(kSize, 5));
}

TEST_P(X11ImageUploadTest, AGrownWindowTakesItsLargerPicture) {
  Put(Picture(kSize, 6), kSize, {{0, 0, kSize.cx, kSize.cy}});
  XResizeWindow(probe_, window_, kLargerSize.cx, kLargerSize.cy);
  const std::vector<std::uint32_t> larger = Picture(kLargerSize, 7);
  Put(larger, kLargerSize, {{0, 0, kLargerSize.cx, kLargerSize.cy}});
  EXPECT_EQ(Shown(kLargerSize), larger);
}

TEST_P(X11ImageUploadTest, SharedMemoryIsUsedWhereAskedForAndOffered) {
  Put(Picture(kSize, 8), kSize, {{0, 0, kSize.cx, kSize.cy}});
  // For the shared memory run this also requires that the suite's server offers it.
  EXPECT_EQ(upload_->UsesSharedMemory(), GetParam() == Transport::kSharedMemoryWhereOffered);
}

// A count-down's text each second: no segment is made for it, and its
// pixels never wait on the server.
TEST_P(X11ImageUploadTest, SmallPartsTravelInRequests) {
  // Counted once `SetUp` has made the upload, so a difference can only come from the puts.
  const int before = testing_support::AttachedSharedSegments();
  for (const std::uint32_t seed : {11u, 12u}) {
    Put(Picture(kSize, seed), kSize, {kSmallPart});
  }
  EXPECT_EQ(testing_support::AttachedSharedSegments(), before);
  // The area's first pixel, index 6 * 240 + 5 = 1445, must be seed 12's 0xFF2F2A0C; seed 11 would
  // leave another value.
  EXPECT_EQ(Shown(kSize)[static_cast<std::size_t>(kSmallPart.top * kSize.cx + kSmallPart.left)],
            Picture(kSize, 12)[static_cast<std::size_t>(kSmallPart.top * kSize.cx + kSmallPart.left)]);
}

TEST_P(X11ImageUploadTest, AReleasedUploadGivesItsSegmentBackAndPutsAgain) {
  const int before = testing_support::AttachedSharedSegments();
  Put(Picture(kSize, 9), kSize, {{0, 0, kSize.cx, kSize.cy}});
  // One segment serves the upload when memory is shared, none when requests carry the pixels.
  EXPECT_EQ(testing_support::AttachedSharedSegments(), before + (upload_->UsesSharedMemory() ? 1 : 0));
  upload_->Release();
  EXPECT_EQ(testing_support::AttachedSharedSegments(), before);
  // Releasing is not final: the next put must obtain again whatever it needs.
  Put(Picture(kSize, 10), kSize, {{0, 0, kSize.cx, kSize.cy}});
  EXPECT_EQ(Shown(kSize), Picture(kSize, 10));
}

INSTANTIATE_TEST_SUITE_P(Transports, X11ImageUploadTest,
                         ::testing::Values(Transport::kSharedMemoryWhereOffered, Transport::kRequests),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           // The suffix becomes part of the test's name, so it has to be unique
                           // and free of spaces and punctuation.
                           return std::string(info.param == Transport::kRequests ? "Requests" : "SharedMemory");
                         });

}  // namespace
}  // namespace os
