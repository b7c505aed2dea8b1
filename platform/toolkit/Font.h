#pragma once

#include <string>

namespace toolkit {

// How text looks: face name, size in pixels, weight (400 normal, 700 bold),
// slant and underline. The default face reaches an installed CJK face
// through the aliases of SetUpFonts.
struct Font {
  std::string face = "微软雅黑";
  int size = 15;
  int weight = 400;
  bool italic = false;
  bool underline = false;

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace toolkit
