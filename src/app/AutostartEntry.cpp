#include "AutostartEntry.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "FileReplacement.h"
#include "ModulePath.h"

namespace app {

namespace {

constexpr const char* kEntryName = "emberwatch.desktop";
constexpr mode_t kEntryMode = 0644;
// A desktop entry is a few hundred bytes; anything near this is not ours.
constexpr std::streamsize kMaxEntryBytes = 64 * 1024;
constexpr std::string_view kHiddenLine = "Hidden=true";

// The whole file when it is no larger than kMaxEntryBytes; empty otherwise.
std::string ReadBounded(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(kMaxEntryBytes) + 1, '\0');
  in.read(text.data(), kMaxEntryBytes + 1);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text.size() <= static_cast<std::size_t>(kMaxEntryBytes) ? text : std::string();
}

bool HasLine(const std::string& text, std::string_view wanted) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Quoted when it holds more than plain path characters, with the characters
// that stay special inside quotes escaped, and then escaped once more as the
// entry's string value is read (backslashes doubled); a percent sign is
// doubled for the field codes.
std::string AutostartEntry::ExecArgument(const std::string& path) {
  const bool isPlain = path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") ==
                       std::string::npos;
  if (isPlain) {
    return path;
  }
  std::string quoted = "\"";
  for (const char ch : path) {
    if (ch == '"' || ch == '`' || ch == '$') {
      quoted += "\\\\";
    } else if (ch == '\\') {
      quoted += "\\\\\\";
    } else if (ch == '%') {
      quoted += '%';
    }
    quoted += ch;
  }
  return quoted + "\"";
}

AutostartEntry::AutostartEntry()
    : AutostartEntry(os::XdgBaseFolder(os::FolderKind::Config) / "autostart" / kEntryName,
                     (os::ExecutableFolder() / EMBERWATCH_APPLICATIONS_FROM_BIN / kEntryName).lexically_normal()) {}

AutostartEntry::AutostartEntry(std::filesystem::path file, std::filesystem::path installedEntry)
    : file_(std::move(file)), installedEntry_(std::move(installedEntry)) {}

bool AutostartEntry::IsEnabled() const {
  std::error_code error;
  return std::filesystem::is_regular_file(file_, error) && !HasLine(ReadBounded(file_), kHiddenLine);
}

bool AutostartEntry::Enable() const {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  return os::ReplaceFile(file_, EntryText(), kEntryMode);
}

bool AutostartEntry::Disable() const {
  std::error_code error;
  std::filesystem::remove(file_, error);
  return !std::filesystem::exists(file_, error);
}

std::string AutostartEntry::EntryText() const {
  if (std::string installed = ReadBounded(installedEntry_); HasLine(installed, "[Desktop Entry]")) {
    return installed;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Emberwatch\n"
         "Exec=" +
         ExecArgument(os::ExecutablePath().string()) +
         "\n"
         "Icon=emberwatch\n"
         "Terminal=false\n";
}

}  // namespace app
