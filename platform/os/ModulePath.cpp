#include "ModulePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace os {

namespace {

constexpr const char* kAppFolder = "emberwatch";

// $HOME, else the account's home (a session started with no environment).
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return home;
  }
  const passwd* account = getpwuid(getuid());
  return account != nullptr && account->pw_dir != nullptr && *account->pw_dir == '/' ? account->pw_dir : "/tmp";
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

std::filesystem::path XdgBaseFolder(FolderKind kind) {
  switch (kind) {
    case FolderKind::Config:
      return XdgFolder("XDG_CONFIG_HOME", ".config");
    case FolderKind::State:
      return XdgFolder("XDG_STATE_HOME", ".local/state");
    case FolderKind::Cache:
      return XdgFolder("XDG_CACHE_HOME", ".cache");
  }
  return HomeFolder();
}

std::filesystem::path WritableFolder(FolderKind kind) {
  const std::filesystem::path beside = ExecutableFolder();
  if (!beside.empty() && access(beside.c_str(), W_OK) == 0) {
    return beside;
  }
  const std::filesystem::path folder = XdgBaseFolder(kind) / kAppFolder;
  std::error_code ignored;  // a folder we cannot make shows up as failed writes later
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace os
