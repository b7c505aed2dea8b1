#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "UpdatePaths.h"

namespace update {

// Where dpkg lists the files of each installed package, one path a line.
inline const std::filesystem::path kPackageLists = "/var/lib/dpkg/info";

// Why the program in `paths` must leave its updates to the package manager:
// the player cannot write its file or its folder (a system-wide install),
// or an installed package (a *.list file in `packageLists`) lists the
// program's file. Nothing when it can replace itself. Reads the package
// lists only when the file is writable; any thread.
std::optional<std::string> PackagedInstallReason(const UpdatePaths& paths,
                                                 const std::filesystem::path& packageLists = kPackageLists);

}  // namespace update
