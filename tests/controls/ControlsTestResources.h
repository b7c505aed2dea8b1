#pragma once

#include "EmbeddedFiles.h"

namespace toolkit {
// tests/controls/resources: the tip layout, a layout of the program's
// controls, a tray layout, a tip target, skins and icons.
EmbeddedFiles ControlsTestResources();
}  // namespace toolkit
