#pragma once

#include <filesystem>

#include "ModulePath.h"

namespace testing_support {

// The program's config.ini, where the program of the running test looks for
// it.
inline std::filesystem::path ConfigFile() { return os::WritableFolder(os::FolderKind::Config) / "config.ini"; }

}  // namespace testing_support
