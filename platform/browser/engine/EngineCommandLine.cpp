#include "engine/EngineCommandLine.h"

#include <unistd.h>

#include <iterator>
#include <utility>

#include "Translation.h"
#include "engine/EngineProcess.h"

namespace browser::engine {

namespace {

// Switches that keep the engine from calling out of the machine on its own
// and from doing work nobody sees.
constexpr const char* kQuietSwitches[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--no-pings",
    "--disable-domain-reliability",
    "--metrics-recording-only",
    "--disable-breakpad",
    "--disable-client-side-phishing-detection",
    "--disable-default-apps",
    "--disable-extensions",
    "--safebrowsing-disable-auto-update",
    "--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication",
    "--mute-audio",
};

}  // namespace

EngineCommandLine::EngineCommandLine(std::string executable, std::vector<std::string> appSwitches,
                                     std::string cachePath, bool isLogKept)
    : executable_(std::move(executable)),
      appSwitches_(std::move(appSwitches)),
      cachePath_(std::move(cachePath)),
      isLogKept_(isLogKept) {}

std::vector<std::string> EngineCommandLine::ForScale(float deviceScale) const {
  std::vector<std::string> argv{executable_};
  if (EngineProcess::NeedsHeadlessSwitch(executable_)) {
    argv.emplace_back("--headless");
  }
  argv.emplace_back("--remote-debugging-pipe");
  argv.insert(argv.end(), appSwitches_.begin(), appSwitches_.end());
  if (!cachePath_.empty()) {
    argv.push_back("--user-data-dir=" + cachePath_);
  }
  if (isLogKept_) {
    // The engine's own log goes to its standard error, which the runtime
    // keeps in the log file within bounds; with a log file of its own the
    // engine would grow it, and a debug log in its profile, without end.
    argv.emplace_back("--enable-logging=stderr");
  }
  argv.insert(argv.end(), std::begin(kQuietSwitches), std::end(kQuietSwitches));
  // Pages speak the program's language: they read navigator.language, which
  // the headless shell takes from --accept-lang only; --lang sets the
  // engine's own locale.
  const std::string language = os::ShownLanguage();
  argv.push_back("--lang=" + language);
  argv.push_back("--accept-lang=" + language);
  if (deviceScale > 0 && deviceScale != 1.0f) {
    // Without it the engine paints its screencast in logical pixels, which
    // would have to be stretched.
    argv.push_back("--force-device-scale-factor=" + std::to_string(deviceScale));
  }
  // The engine's own sandbox stays on; it refuses to start as root with it.
  if (geteuid() == 0) {
    argv.emplace_back("--no-sandbox");
  }
  return argv;
}

}  // namespace browser::engine
