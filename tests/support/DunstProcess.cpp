#include "DunstProcess.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "CommandOutput.h"
#include "ReadFile.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

// No limit on notifications shown at once, so none waits unseen.
constexpr char kConfiguration[] = "[global]\n    notification_limit = 0\n    history_length = 100\n";
constexpr char kNotifyCall[] = "member=Notify";

bool DunstAnswers() { return !CommandOutput("dunstctl count history 2>/dev/null").empty(); }

std::string Trimmed(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? std::string{} : line.substr(start);
}

// The text between the first and the last double quote of a monitor line.
std::string QuotedText(const std::string& line) {
  const std::size_t first = line.find('"');
  const std::size_t last = line.rfind('"');
  return first == std::string::npos || last <= first ? std::string{} : line.substr(first + 1, last - first - 1);
}

// One Notify call from the lines after its header, in the order of the
// call's arguments: app name, replaced id, icon, summary, body, actions,
// hints, expiry. Empty while the monitor has not written it all.
std::optional<SentNotification> ParseNotifyCall(std::istringstream& lines) {
  SentNotification sent;
  std::vector<std::string> texts;  // the top-level texts: app name, icon, summary, body
  std::string pendingHint;
  int depth = 0;
  bool isWhole = false;
  std::string line;
  while (std::getline(lines, line)) {
    const std::string item = Trimmed(line);
    if (item.rfind("array [", 0) == 0 || item.rfind("dict entry(", 0) == 0) {
      ++depth;
    } else if (item == "]" || item == ")") {
      --depth;
    } else if (depth == 0 && item.rfind("string ", 0) == 0) {
      texts.push_back(QuotedText(item));
    } else if (depth == 2 && item.rfind("string ", 0) == 0) {
      pendingHint = QuotedText(item);
    } else if (depth == 2 && item.rfind("variant", 0) == 0 && Trimmed(item.substr(7)).rfind("string ", 0) == 0) {
      sent.textHints[pendingHint] = QuotedText(item);
    } else if (depth == 0 && item.rfind("int32 ", 0) == 0) {
      sent.expiryMs = std::atoi(item.c_str() + 6);
      isWhole = true;
      break;
    }
  }
  if (!isWhole) {
    return std::nullopt;
  }
  if (texts.size() == 4) {
    sent.appName = texts[0];
    sent.iconName = texts[1];
    sent.summary = texts[2];
    sent.body = texts[3];
  }
  return sent;
}

std::string TextMember(const Json::Value& entry, const char* name) { return entry[name]["data"].asString(); }

}  // namespace

DunstProcess::DunstProcess() {
  const auto configuration = folder_ / "dunstrc";
  std::ofstream(configuration) << kConfiguration;
  dunst_ = std::make_unique<ChildProcess>(std::vector<std::string>{"dunst", "-config", configuration.string()},
                                          folder_ / "dunst.log");
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || !dunst_->IsStarted() || !WaitFor(DunstAnswers)) {
    return;
  }
  const auto record = folder_ / "monitor.log";
  monitor_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-monitor", "--address", bus,
                               "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"},
      record);
  // The monitor's own name arrives first, once it watches.
  isRunning_ = monitor_->IsStarted() &&
               WaitFor([&] { return ReadFile(record).find("NameAcquired") != std::string::npos; });
}

std::vector<SentNotification> DunstProcess::Sent() const {
  std::istringstream lines(ReadFile(folder_ / "monitor.log"));
  std::vector<SentNotification> sent;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(kNotifyCall) == std::string::npos) {
      continue;
    }
    if (std::optional<SentNotification> call = ParseNotifyCall(lines)) {
      sent.push_back(std::move(*call));
    }
  }
  return sent;
}

std::vector<KeptNotification> DunstProcess::Kept() const {
  CommandOutput("dunstctl close-all");
  Json::Value history;
  std::istringstream text(CommandOutput("dunstctl history"));
  std::vector<KeptNotification> kept;
  if (!Json::parseFromStream(Json::CharReaderBuilder{}, text, &history, nullptr)) {
    return kept;
  }
  for (const Json::Value& entry : history["data"][0]) {
    kept.push_back({TextMember(entry, "appname"), TextMember(entry, "summary"), TextMember(entry, "body"),
                    entry["timeout"]["data"].asInt64() / 1000});
  }
  // dunst lists the newest first.
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace testing_support
