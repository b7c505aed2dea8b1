#include "CommandLine.h"

#include <algorithm>
#include <string_view>

#include "Config.h"
#include "VersionCheck.h"

namespace app {

namespace {

constexpr int kUsageExitStatus = 2;

constexpr const char* kUsage = "usage: emberwatch [--version | --help]\n";

constexpr std::string_view kIndent = "      ";
constexpr std::size_t kLineWidth = 79;

// `text` broken at spaces into indented lines of at most kLineWidth (a
// longer word keeps a line of its own).
std::string Indented(std::string_view text) {
  std::string lines;
  std::string line(kIndent);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    const bool isLineEmpty = line.size() == kIndent.size();
    if (!isLineEmpty && line.size() + 1 + word.size() > kLineWidth) {
      lines += line + '\n';
      line = kIndent;
    } else if (!isLineEmpty) {
      line += ' ';
    }
    line += word;
    start = end + 1;
  }
  return lines + line + '\n';
}

std::string ShownDefault(const config::SettingInfo& setting) {
  if (setting.secrecy == config::Secrecy::kSecret) {
    return "(set when the build is configured; not shown)";
  }
  return *setting.buildDefault == '\0' ? "(empty)" : setting.buildDefault;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) : arguments_(argv + 1, argv + argc) {}

int CommandLine::Answer(std::FILE* out, std::FILE* error) const {
  if (arguments_.size() == 1 && arguments_.front() == "--version") {
    std::fputs(VersionText().c_str(), out);
    return 0;
  }
  if (arguments_.size() == 1 && (arguments_.front() == "--help" || arguments_.front() == "-h")) {
    std::fputs(HelpText().c_str(), out);
    return 0;
  }
  std::fputs(kUsage, error);
  return kUsageExitStatus;
}

std::string CommandLine::VersionText() { return "emberwatch " + std::string(update::kOwnVersion) + "\n"; }

std::string CommandLine::HelpText() {
  std::string text = VersionText() + kUsage +
                     "\n"
                     "Without arguments it shows its main window and tray icon, and lays the bar of\n"
                     "event count-downs over the Diablo IV window while that is shown. With the\n"
                     "built-in hosts it runs its local services (emberwatch-services, beside it).\n"
                     "\n"
                     "Over the game, Ctrl+Shift+E brings up the page of the soonest event in front\n"
                     "of it and gives the game its keys back when pressed again (also Escape, or\n"
                     "closing the page). The keys are the setting hotkey in section [emberwatch] of\n"
                     "config.ini, named as desktops name them (\"Alt+F12\"); an empty value turns\n"
                     "the hotkey off.\n"
                     "\n"
                     "Settings (environment variables; each overrides the build's default):\n";
  for (const config::SettingInfo& setting : config::AllSettings()) {
    text += "\n  " + std::string(setting.variable) + "\n" + Indented("default: " + ShownDefault(setting)) +
            Indented(setting.meaning);
  }
  return text;
}

}  // namespace app
