#pragma once

namespace toolkit {

// The pointer shapes a window may ask its host for.
enum class PointerCursor { kArrow, kHand, kIBeam, kWait, kCross, kMove, kNotAllowed, kHelp };

}  // namespace toolkit
