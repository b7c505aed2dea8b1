/*
 * Asks the X server about a window's place in its tree through blocking Xlib queries, with an
 * X11ErrorTrap in scope while they run. AncestorsOf climbs parent by parent, and TopLevelOf takes
 * the last window of that climb. PlacementOf combines a geometry query with a coordinate
 * translation.
 */
#include "X11WindowTree.h"

#include <X11/Xlib.h>

#include "X11ErrorTrap.h"

namespace os {

std::optional<std::vector<unsigned long>> AncestorsOf(_XDisplay* connection, unsigned long window) {
  X11ErrorTrap trap(connection);
  std::vector<unsigned long> ancestors;
  for (::Window current = window; ancestors.size() < kMaxAncestors;) {
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection, current, &root, &parent, &children, &count) == 0) {
      return std::nullopt;
    }
    // Xlib allocates the child list even though only the parent is wanted, so it must be freed on
    // each step.
    if (children != nullptr) {
      XFree(children);
    }
    // The root itself has parent None, so asking about it gives an empty list.
    if (parent == root || parent == None) {
      break;
    }
    ancestors.push_back(parent);
    current = parent;
  }
  return ancestors;
}

unsigned long TopLevelOf(_XDisplay* connection, unsigned long window) {
  const std::optional<std::vector<unsigned long>> ancestors = AncestorsOf(connection, window);
  if (!ancestors) {
    return 0;
  }
  return ancestors->empty() ? window : ancestors->back();
}

std::optional<RootPlacement> PlacementOf(_XDisplay* connection, unsigned long window) {
  X11ErrorTrap trap(connection);
  ::Window root = None;
  ::Window child = None;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  // XGetGeometry gives x and y relative to the parent; translating the window's own (0, 0)
  // overwrites them with root coordinates.
  if (XGetGeometry(connection, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
      XTranslateCoordinates(connection, window, root, 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return RootPlacement{{x, y, x + static_cast<int>(width), y + static_cast<int>(height)}, static_cast<int>(border)};
}

}  // namespace os
