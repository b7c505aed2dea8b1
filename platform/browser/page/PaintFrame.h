#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace browser::page {

// One picture of a page: premultiplied 32-bit pixels, B, G, R, A in memory,
// rows top to bottom without padding. A value; any thread.
struct PaintFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool IsEmpty() const { return width <= 0 || height <= 0; }

  // Decodes a base64 PNG picture of the engine and scales it to exactly
  // `width` × `height` when it differs. Empty on bad input or a picture
  // over kMaxPixels.
  static PaintFrame FromBase64Png(const std::string& base64, int width, int height);

  static constexpr std::int64_t kMaxPixels = 16384LL * 16384LL;
};

}  // namespace browser::page
