#include "ModulePath.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace os {

namespace {

constexpr const char* kAppFolder = "emberwatch";

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home : "/tmp";
}

// $variable when it is an absolute path, else the given folder under $HOME.
std::filesystem::path XdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && std::filesystem::path(value).is_absolute()) {
    return value;
  }
  return HomeFolder() / underHome;
}

}  // namespace

std::filesystem::path ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::filesystem::path WritableFolder(FolderKind kind) {
  const std::filesystem::path beside = ExecutableFolder();
  if (!beside.empty() && access(beside.c_str(), W_OK) == 0) {
    return beside;
  }
  std::filesystem::path folder;
  switch (kind) {
    case FolderKind::Config:
      folder = XdgFolder("XDG_CONFIG_HOME", ".config");
      break;
    case FolderKind::State:
      folder = XdgFolder("XDG_STATE_HOME", ".local/state");
      break;
    case FolderKind::Cache:
      folder = XdgFolder("XDG_CACHE_HOME", ".cache");
      break;
  }
  folder /= kAppFolder;
  std::error_code ignored;  // a folder we cannot make shows up as failed writes later
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace os
