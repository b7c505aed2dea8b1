#pragma once

#include "EmbeddedFiles.h"

namespace toolkit {

// The program's layouts, skins, images and menus (src/res), built into the
// executable.
EmbeddedFiles ProgramResources();

}  // namespace toolkit
