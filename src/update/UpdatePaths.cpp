/*
 * Derives the update's three file paths from one folder, without touching the disk.
 */
#include "UpdatePaths.h"

namespace update {

UpdatePaths::UpdatePaths(const std::filesystem::path& folderPath)
    : folder(folderPath),
      program(folderPath / "emberwatch"),
      download(folderPath / "emberwatch.tmp"),
      script(folderPath / "delete.sh") {}

}  // namespace update
