#pragma once

#include "DiabloIVDataManager.h"
#include "WindowTypes.h"

namespace ui {

// Messages the overlay bar handles; other windows and threads post them.
constexpr os::UINT UM_OPACITY_CHANGED = 0x4000;  // settings dialog: the opacity changed
constexpr os::UINT UM_WATCH_CHANGED = 0x4001;    // settings dialog: a watch switch changed
using data::UM_SCHEDULE_UPDATED;                 // schedule thread: new values

}  // namespace ui
