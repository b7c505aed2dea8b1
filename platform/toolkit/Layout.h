#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Geometry.h"

namespace toolkit {

// Where a window goes inside its parent, as a layout states it.
//
// Positions: `x` / `y` are "12" (from the parent's content edge), "center"
// or "center+4", "prev.left+12" / "prev.right+4" (x) and "prev.top+49" /
// "prev.bottom+4" (y) relative to the previous sibling. `right` / `bottom`
// are distances in from the parent's content right / bottom edge; with `x`
// (`y`) they give the width (height), alone they anchor the window there.
// Sizes: "68", "full" (the rest of the parent) or "content" (the default).
// Inside a box (`layout="hbox"` / "vbox") positions are the box's business.
enum class SizeMode { kContent, kFixed, kFull };
struct Extent {
  SizeMode mode = SizeMode::kContent;
  int pixels = 0;
};

enum class Anchor { kStart, kCenter, kPreviousStart, kPreviousEnd };
struct Coordinate {
  Anchor anchor = Anchor::kStart;
  int offset = 0;
};

enum class Axis { kHorizontal, kVertical };
enum class BoxKind { kNone, kHorizontal, kVertical };

// left, top, right, bottom
struct Edges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct LayoutParams {
  std::optional<Coordinate> x;
  std::optional<Coordinate> y;
  std::optional<int> right;
  std::optional<int> bottom;
  Extent width;
  Extent height;
  Edges margin;  // space kept around the window in a box; an inset elsewhere
};

std::optional<Coordinate> ParseCoordinate(std::string_view text, Axis axis);
std::optional<Extent> ParseExtent(std::string_view text);
std::optional<BoxKind> ParseBoxKind(std::string_view text);
// "8" or "left,top,right,bottom"
std::optional<Edges> ParseEdges(std::string_view text);

os::RECT Deflate(const os::RECT& rect, const Edges& edges);

// One child as the placement functions see it: its parameters and the size
// its content asks for.
struct LayoutItem {
  const LayoutParams* params;
  os::SIZE desired;
};

// The child's rectangle in a parent whose content area is `content`;
// `previous` is the previous sibling's rectangle, if there is one.
os::RECT PlaceFreely(const LayoutItem& item, const os::RECT& content, const os::RECT* previous);
// The rectangles of a box's children, in order, `gap` pixels apart.
std::vector<os::RECT> PlaceInBox(BoxKind kind, int gap, const std::vector<LayoutItem>& items,
                                 const os::RECT& content);
// The content size a parent needs to hold these children.
os::SIZE MeasureFree(const std::vector<LayoutItem>& items);
os::SIZE MeasureBox(BoxKind kind, int gap, const std::vector<LayoutItem>& items);

}  // namespace toolkit
