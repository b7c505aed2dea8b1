#include "Layout.h"

#include <algorithm>

#include "ValueParsers.h"

namespace toolkit {

namespace {

// One axis of a rectangle.
struct Span {
  int start = 0;
  int end = 0;
  int Length() const { return end - start; }
};

// One axis of a child's parameters.
struct AxisParams {
  const std::optional<Coordinate>& start;
  const std::optional<int>& endInset;
  const Extent& extent;
  int desired;
  int marginStart;
  int marginEnd;
};

AxisParams AxisOf(const LayoutItem& item, Axis axis) {
  const LayoutParams& p = *item.params;
  if (axis == Axis::kHorizontal) {
    return {p.x, p.right, p.width, item.desired.cx, p.margin.left, p.margin.right};
  }
  return {p.y, p.bottom, p.height, item.desired.cy, p.margin.top, p.margin.bottom};
}

Span SpanOf(const os::RECT& rect, Axis axis) {
  return axis == Axis::kHorizontal ? Span{rect.left, rect.right} : Span{rect.top, rect.bottom};
}

os::RECT RectOf(Span horizontal, Span vertical) { return {horizontal.start, vertical.start, horizontal.end, vertical.end}; }

int SizeOf(const Extent& extent, int desired, int available) {
  switch (extent.mode) {
    case SizeMode::kFixed:
      return extent.pixels;
    case SizeMode::kFull:
      return std::max(0, available);
    case SizeMode::kContent:
      break;
  }
  return desired;
}

int OriginOf(const Coordinate& coordinate, Span content, const Span* previous, int size) {
  switch (coordinate.anchor) {
    case Anchor::kCenter:
      return content.start + (content.Length() - size) / 2 + coordinate.offset;
    case Anchor::kPreviousStart:
      return (previous != nullptr ? previous->start : content.start) + coordinate.offset;
    case Anchor::kPreviousEnd:
      return (previous != nullptr ? previous->end : content.start) + coordinate.offset;
    case Anchor::kStart:
      break;
  }
  return content.start + coordinate.offset;
}

Span PlaceOnAxis(const AxisParams& p, Span content, const Span* previous) {
  content = {content.start + p.marginStart, content.end - p.marginEnd};
  if (p.start) {
    const int size = SizeOf(p.extent, p.desired, content.Length());
    const int origin = OriginOf(*p.start, content, previous, size);
    if (p.endInset) {
      return {origin, std::max(origin, content.end - *p.endInset)};
    }
    if (p.extent.mode == SizeMode::kFull) {
      return {origin, std::max(origin, content.end)};
    }
    return {origin, origin + size};
  }
  if (p.endInset) {
    const int end = content.end - *p.endInset;
    const int size = SizeOf(p.extent, p.desired, end - content.start);
    return {end - size, end};
  }
  return {content.start, content.start + SizeOf(p.extent, p.desired, content.Length())};
}

std::optional<Coordinate> ParseAnchored(std::string_view text, std::string_view prefix, Anchor anchor) {
  if (text.substr(0, prefix.size()) != prefix) {
    return std::nullopt;
  }
  text.remove_prefix(prefix.size());
  if (text.empty()) {
    return Coordinate{anchor, 0};
  }
  if (text.front() != '+' && text.front() != '-') {
    return std::nullopt;
  }
  const std::optional<int> offset = ParseInt(text);
  if (!offset) {
    return std::nullopt;
  }
  return Coordinate{anchor, *offset};
}

}  // namespace

std::optional<Coordinate> ParseCoordinate(std::string_view text, Axis axis) {
  const bool isHorizontal = axis == Axis::kHorizontal;
  const std::string_view starts[] = {isHorizontal ? "prev.left" : "prev.top", "center"};
  if (auto found = ParseAnchored(text, starts[0], Anchor::kPreviousStart)) {
    return found;
  }
  if (auto found = ParseAnchored(text, isHorizontal ? "prev.right" : "prev.bottom", Anchor::kPreviousEnd)) {
    return found;
  }
  if (auto found = ParseAnchored(text, starts[1], Anchor::kCenter)) {
    return found;
  }
  const std::optional<int> offset = ParseInt(text);
  if (!offset) {
    return std::nullopt;
  }
  return Coordinate{Anchor::kStart, *offset};
}

std::optional<Extent> ParseExtent(std::string_view text) {
  // "-2" and "-1" are the numeric spellings layouts and code also use.
  if (text == "full" || text == "-2") {
    return Extent{SizeMode::kFull, 0};
  }
  if (text == "content" || text == "-1") {
    return Extent{SizeMode::kContent, 0};
  }
  const std::optional<int> pixels = ParseInt(text);
  if (!pixels || *pixels < 0) {
    return std::nullopt;
  }
  return Extent{SizeMode::kFixed, *pixels};
}

std::optional<BoxKind> ParseBoxKind(std::string_view text) {
  if (text == "hbox") {
    return BoxKind::kHorizontal;
  }
  if (text == "vbox") {
    return BoxKind::kVertical;
  }
  if (text == "free") {
    return BoxKind::kNone;
  }
  return std::nullopt;
}

std::optional<Edges> ParseEdges(std::string_view text) {
  const auto values = ParseFour(text);
  if (!values) {
    return std::nullopt;
  }
  return Edges{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

os::RECT Deflate(const os::RECT& rect, const Edges& edges) {
  return {rect.left + edges.left, rect.top + edges.top, std::max(rect.left + edges.left, rect.right - edges.right),
          std::max(rect.top + edges.top, rect.bottom - edges.bottom)};
}

os::RECT PlaceFreely(const LayoutItem& item, const os::RECT& content, const os::RECT* previous) {
  const Span previousX = previous != nullptr ? SpanOf(*previous, Axis::kHorizontal) : Span{};
  const Span previousY = previous != nullptr ? SpanOf(*previous, Axis::kVertical) : Span{};
  return RectOf(PlaceOnAxis(AxisOf(item, Axis::kHorizontal), SpanOf(content, Axis::kHorizontal),
                            previous != nullptr ? &previousX : nullptr),
                PlaceOnAxis(AxisOf(item, Axis::kVertical), SpanOf(content, Axis::kVertical),
                            previous != nullptr ? &previousY : nullptr));
}

std::vector<os::RECT> PlaceInBox(BoxKind kind, int gap, const std::vector<LayoutItem>& items,
                                 const os::RECT& content) {
  const Axis main = kind == BoxKind::kHorizontal ? Axis::kHorizontal : Axis::kVertical;
  const Axis cross = main == Axis::kHorizontal ? Axis::kVertical : Axis::kHorizontal;
  const Span mainSpan = SpanOf(content, main);
  const Span crossSpan = SpanOf(content, cross);

  // What the windows of fixed or content size leave to those that fill.
  int taken = items.empty() ? 0 : gap * static_cast<int>(items.size() - 1);
  int fillers = 0;
  for (const LayoutItem& item : items) {
    const AxisParams p = AxisOf(item, main);
    taken += p.marginStart + p.marginEnd;
    if (p.extent.mode == SizeMode::kFull) {
      ++fillers;
    } else {
      taken += SizeOf(p.extent, p.desired, 0);
    }
  }
  int left = std::max(0, mainSpan.Length() - taken);

  std::vector<os::RECT> rects;
  int position = mainSpan.start;
  for (const LayoutItem& item : items) {
    const AxisParams p = AxisOf(item, main);
    int size = SizeOf(p.extent, p.desired, 0);
    if (p.extent.mode == SizeMode::kFull) {
      size = left / fillers;
      left -= size;
      --fillers;
    }
    const Span along{position + p.marginStart, position + p.marginStart + size};
    position = along.end + p.marginEnd + gap;
    const AxisParams q = AxisOf(item, cross);
    const Span crossContent{crossSpan.start + q.marginStart, crossSpan.end - q.marginEnd};
    const Span across{crossContent.start,
                      crossContent.start + SizeOf(q.extent, q.desired, crossContent.Length())};
    rects.push_back(main == Axis::kHorizontal ? RectOf(along, across) : RectOf(across, along));
  }
  return rects;
}

os::SIZE MeasureFree(const std::vector<LayoutItem>& items) {
  // Placed in an unbounded parent, children anchored at the far edges or
  // filling the parent take what their content asks for.
  constexpr int kUnbounded = 1 << 24;
  os::SIZE size;
  const os::RECT* previous = nullptr;
  std::vector<os::RECT> placed;
  placed.reserve(items.size());
  for (const LayoutItem& item : items) {
    LayoutParams params = *item.params;
    params.right.reset();
    params.bottom.reset();
    for (Extent* extent : {&params.width, &params.height}) {
      if (extent->mode == SizeMode::kFull) {
        extent->mode = SizeMode::kContent;
      }
    }
    for (std::optional<Coordinate>* coordinate : {&params.x, &params.y}) {
      if (*coordinate && (*coordinate)->anchor == Anchor::kCenter) {
        (*coordinate)->anchor = Anchor::kStart;
        (*coordinate)->offset = 0;
      }
    }
    placed.push_back(PlaceFreely({&params, item.desired}, {0, 0, kUnbounded, kUnbounded}, previous));
    previous = &placed.back();
    const os::RECT& rect = placed.back();
    size.cx = std::max(size.cx, rect.right + item.params->margin.right + item.params->right.value_or(0));
    size.cy = std::max(size.cy, rect.bottom + item.params->margin.bottom + item.params->bottom.value_or(0));
  }
  return size;
}

os::SIZE MeasureBox(BoxKind kind, int gap, const std::vector<LayoutItem>& items) {
  const bool isHorizontal = kind == BoxKind::kHorizontal;
  os::SIZE size;
  for (const LayoutItem& item : items) {
    const LayoutParams& p = *item.params;
    const int width = SizeOf(p.width, item.desired.cx, item.desired.cx) + p.margin.left + p.margin.right;
    const int height = SizeOf(p.height, item.desired.cy, item.desired.cy) + p.margin.top + p.margin.bottom;
    if (isHorizontal) {
      size.cx += width;
      size.cy = std::max(size.cy, height);
    } else {
      size.cy += height;
      size.cx = std::max(size.cx, width);
    }
  }
  const int gaps = items.empty() ? 0 : gap * static_cast<int>(items.size() - 1);
  (isHorizontal ? size.cx : size.cy) += gaps;
  return size;
}

}  // namespace toolkit
