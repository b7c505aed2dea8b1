#pragma once

#include <filesystem>
#include <string>

namespace app {

// The program's entry among the programs the desktop starts with the user's
// session (the XDG autostart folder):
//
//   AutostartEntry entry;
//   menu.CheckMenuItem(kStartAtLogin, entry.IsEnabled());
//   entry.Enable();
//
// The entry is the installed desktop entry (what the applications menu
// starts, its Exec among it), or, for a program that was never installed,
// one that starts this executable. Any thread; one writer at a time.
class AutostartEntry {
 public:
  // The file in $XDG_CONFIG_HOME/autostart, and the desktop entry installed
  // with the program (share/applications beside its bin folder).
  AutostartEntry();
  AutostartEntry(std::filesystem::path file, std::filesystem::path installedEntry);

  // The entry is there and not hidden (Hidden=true turns one off).
  bool IsEnabled() const;
  // Writes the entry (atomically, the folder made when missing); false when
  // it cannot be.
  bool Enable() const;
  // Removes the entry; false when it is there still.
  bool Disable() const;

  const std::filesystem::path& File() const { return file_; }

  // `path` as one argument of a desktop entry's Exec line (quoted and
  // escaped as the desktop entry format reads it).
  static std::string ExecArgument(const std::string& path);

 private:
  std::string EntryText() const;

  std::filesystem::path file_;
  std::filesystem::path installedEntry_;
};

}  // namespace app
