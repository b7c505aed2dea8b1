#include "PackagedInstall.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace update {

namespace {

// Larger lists are no package's (the largest Debian ships are a few MiB).
constexpr std::uintmax_t kMaxListBytes = 64u << 20;
constexpr std::string_view kListExtension = ".list";
constexpr std::string_view kUsrPrefix = "/usr/";

bool IsWritable(const std::filesystem::path& path) { return access(path.c_str(), W_OK) == 0; }
bool Exists(const std::filesystem::path& path) { return access(path.c_str(), F_OK) == 0; }

// The names a package may list the file under: with merged /usr, /bin/x is
// /usr/bin/x.
std::vector<std::string> ListedNames(const std::filesystem::path& file) {
  std::error_code ignored;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ignored);
  std::vector<std::string> names = {file.string(), canonical.string()};
  if (canonical.string().starts_with(kUsrPrefix)) {
    names.push_back(canonical.string().substr(kUsrPrefix.size() - 1));
  }
  return names;
}

bool Lists(const std::filesystem::path& list, const std::vector<std::string>& names) {
  std::error_code failure;
  if (std::filesystem::file_size(list, failure) > kMaxListBytes || failure) {
    return false;
  }
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (std::find(names.begin(), names.end(), line) != names.end()) {
      return true;
    }
  }
  return false;
}

// The package whose list names `file`, if any.
std::optional<std::string> OwningPackage(const std::filesystem::path& file, const std::filesystem::path& packageLists) {
  const std::vector<std::string> names = ListedNames(file);
  std::error_code failure;
  for (std::filesystem::directory_iterator entry(packageLists, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    const std::filesystem::path& list = entry->path();
    if (list.extension() == kListExtension && Lists(list, names)) {
      return list.stem().string();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PackagedInstallReason(const UpdatePaths& paths, const std::filesystem::path& packageLists) {
  // The script moves the download over the file, or puts it there when
  // the running program is called otherwise.
  if ((Exists(paths.program) && !IsWritable(paths.program)) || !IsWritable(paths.folder)) {
    return paths.program.string() + " cannot be replaced by this user";
  }
  if (const std::optional<std::string> package = OwningPackage(paths.program, packageLists)) {
    return paths.program.string() + " belongs to the package " + *package;
  }
  return std::nullopt;
}

}  // namespace update
