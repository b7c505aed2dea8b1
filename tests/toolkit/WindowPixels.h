#pragma once

#include <cstdint>
#include <optional>

#include "WindowTypes.h"

namespace testing_support {

// A pixel of a window as the X server holds it now (0xRRGGBB, alpha
// dropped), read over a connection of its own, so the toolkit's loop need
// not run; none when the window or point does not exist.
std::optional<std::uint32_t> ReadWindowPixel(os::HWND window, int x, int y);

}  // namespace testing_support
