#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Geometry.h"

struct _XDisplay;

namespace os {

// Where a window of any client sits in the server's tree, asked on the
// caller's connection. A window that vanishes meanwhile answers nullopt;
// its errors are kept from ending the program. Any thread, on a connection
// that thread uses.

// The windows between `window` and the root, nearest first (a window
// manager's frames; none for a child of the root). At most kMaxAncestors:
// frames nest a few windows deep.
inline constexpr std::size_t kMaxAncestors = 8;
std::optional<std::vector<unsigned long>> AncestorsOf(_XDisplay* connection, unsigned long window);

// The root's child that holds `window` (itself when it is one); 0 when the
// window is gone.
unsigned long TopLevelOf(_XDisplay* connection, unsigned long window);

// The window's inside (its border left out) in root coordinates, and its
// border width: two round trips.
struct RootPlacement {
  RECT rect;
  int borderWidth = 0;
};
std::optional<RootPlacement> PlacementOf(_XDisplay* connection, unsigned long window);

}  // namespace os
