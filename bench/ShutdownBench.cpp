// How long Emberwatch takes to end on SIGTERM while the hosts it talks to all
// the time stall (accept and never answer): the event API (address lookup,
// polls, server time of the reports) and the download host (altar file). The
// home host refuses at once: the version check runs on the UI thread at
// start-up, before the program would answer a signal. Two cases, nine runs each: without a game window, and
// with the stand-in game shown so the bar polls and reports too. Prints the
// fastest, the median and the slowest end per case. Runs on a private Xvfb
// with openbox and trayer.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DesktopWindows.h"
#include "ReadFile.h"
#include "SilentListener.h"
#include "TempDir.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
// Long enough that every stalled transfer has settled into libcurl's
// once-a-second wait, as at any real exit.
constexpr auto kSettle = 3s;

// Nothing listens on port 1 of loopback.
constexpr const char* kRefusingHost = "127.0.0.1:1";

enum class Game { kAbsent, kShown };

// The milliseconds from SIGTERM to the program's end; nothing when it did not
// start or end properly.
std::optional<double> MeasureOneEnd(const std::filesystem::path& program, const std::filesystem::path& log, Game game) {
  testing_support::SilentListener api;
  testing_support::SilentListener downloads;
  setenv("EMBERWATCH_API_HOST", api.Host().c_str(), 1);
  setenv("EMBERWATCH_DOWNLOAD_HOST", downloads.Host().c_str(), 1);
  std::optional<testing_support::ChildProcess> gameProcess;
  if (game == Game::kShown) {
    gameProcess.emplace(std::vector<std::string>{TEST_GAME_BINARY, "--geometry", "1200x700+150+100"});
  }
  testing_support::ChildProcess emberwatch({program.string()}, log);
  const auto desktop = os::DesktopWindows::Open();
  const bool isStalled = testing_support::WaitFor(
      [&] {
        return desktop->FindWindow(L"SOUIHOST", L"Emberwatch") != 0 && api.HasPendingConnection() &&
               downloads.HasPendingConnection();
      },
      20s);
  if (!isStalled) {
    return std::nullopt;
  }
  std::this_thread::sleep_for(kSettle);
  const auto signalled = Clock::now();
  kill(emberwatch.Pid(), SIGTERM);
  int status = 0;
  waitpid(emberwatch.Pid(), &status, 0);
  const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
  if (!WIFEXITED(status)) {
    return std::nullopt;
  }
  return milliseconds;
}

bool MeasureCase(const char* name, const std::filesystem::path& program, const std::filesystem::path& log, Game game) {
  std::vector<double> ends;
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<double> end = MeasureOneEnd(program, log, game);
    if (!end) {
      std::fprintf(stderr, "%s: the program did not start or end properly\n%s", name,
                   testing_support::ReadFile(log).c_str());
      return false;
    }
    ends.push_back(*end);
  }
  std::sort(ends.begin(), ends.end());
  std::printf("SIGTERM with every host stalled, %s: fastest %.0f ms, median %.0f ms, slowest %.0f ms (%d runs)\n",
              name, ends.front(), ends[ends.size() / 2], ends.back(), kRuns);
  return true;
}

}  // namespace

int main() {
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox, "1600x900x24");
  testing_support::TrayerProcess trayer;
  testing_support::TempDir folder;
  if (!server.IsRunning()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  setenv("EMBERWATCH_TRACKING_ADDR", "127.0.0.1", 1);
  setenv("EMBERWATCH_HOME_HOST", kRefusingHost, 1);
  setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
  const std::filesystem::path program = folder.Path() / "emberwatch";
  std::filesystem::copy_file(EMBERWATCH_BINARY, program);
  const std::filesystem::path log = folder.Path() / "emberwatch.log";
  const bool isMeasured = MeasureCase("no game window", program, log, Game::kAbsent) &&
                          MeasureCase("game window shown", program, log, Game::kShown);
  return isMeasured ? 0 : 1;
}
