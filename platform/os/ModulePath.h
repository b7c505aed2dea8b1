#pragma once

#include <filesystem>

namespace os {

// The running executable (/proc/self/exe) and its folder.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();

enum class FolderKind {
  Config,  // config.ini; else $XDG_CONFIG_HOME/emberwatch
  State,   // logs; else $XDG_STATE_HOME/emberwatch
  Cache,   // browser cache; else $XDG_CACHE_HOME/emberwatch
};

// The user's XDG base folder of that kind: $XDG_CONFIG_HOME, $XDG_STATE_HOME
// or $XDG_CACHE_HOME when absolute, else ~/.config, ~/.local/state or
// ~/.cache, the home being $HOME or else the account's. Not made. Any thread.
std::filesystem::path XdgBaseFolder(FolderKind kind);

// Where the program keeps files of the given kind: the executable's folder
// when it is writable, otherwise the user's XDG folder for that kind (created
// on demand, so changes are not lost when the program is installed
// system-wide). Any thread.
std::filesystem::path WritableFolder(FolderKind kind);

}  // namespace os
