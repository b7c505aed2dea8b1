// Emberwatch as players run it, measured from outside: with the game window
// shown and nothing changing, the CPU the program uses over a minute and
// the memory (PSS) of its process tree; then how long the bar takes to
// follow the game window, over 100 moves. Runs everything on a private
// Xvfb with openbox and trayer, against the local services.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DesktopWindows.h"
#include "ProcessTree.h"
#include "ReadFile.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdleSpan = 60s;
constexpr int kMoves = 100;

using testing_support::ReadFile;

std::optional<os::HWND> FindWindow(os::DesktopWindows& desktop, const std::wstring& className,
                                   const std::wstring& title) {
  os::HWND found = 0;
  testing_support::WaitFor([&] { return (found = desktop.FindWindow(className, title)) != 0; }, 20s);
  return found != 0 ? std::optional(found) : std::nullopt;
}

// The bar: the shown window of ours that is 560 pixels wide.
os::HWND FindBar(os::DesktopWindows& desktop) {
  os::HWND bar = 0;
  testing_support::WaitFor(
      [&] {
        for (const os::HWND hwnd : desktop.EnumTopLevelWindows()) {
          os::RECT rect;
          if (desktop.GetClassName(hwnd) == L"SOUIHOST" && desktop.IsWindowVisible(hwnd) &&
              desktop.GetWindowRect(hwnd, rect) && rect.Width() == 560) {
            bar = hwnd;
          }
        }
        return bar != 0;
      },
      30s);
  return bar;
}

}  // namespace

int main() {
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox, "1600x900x24");
  testing_support::TrayerProcess trayer;
  testing_support::TempDir folder;
  testing_support::ServicesProcess services(EMBERWATCH_SERVICES_BINARY, folder.Path());
  if (!server.IsRunning() || !services.IsServing()) {
    std::fprintf(stderr, "cannot start Xvfb or the services\n");
    return 1;
  }
  const std::pair<const char*, std::string> settings[] = {
      {"EMBERWATCH_API_HOST", services.ApiHost()},
      {"EMBERWATCH_DOWNLOAD_HOST", services.DownloadHost()},
      {"EMBERWATCH_HOME_HOST", services.HomeHost()},
      {"EMBERWATCH_TRACKING_ADDR", "127.0.0.1"},
      {"EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services.DatagramPort())},
      {"EMBERWATCH_CA_FILE", (folder.Path() / "ca.pem").string()},
      {"XDG_RUNTIME_DIR", folder.Path().string()},
  };
  for (const auto& [name, value] : settings) {
    setenv(name, value.c_str(), 1);
  }
  const std::filesystem::path program = folder.Path() / "emberwatch";
  std::filesystem::copy_file(EMBERWATCH_BINARY, program);
  testing_support::ChildProcess game({TEST_GAME_BINARY, "--geometry", "1200x700+150+100"}, folder.Path() / "game.log");
  testing_support::ChildProcess emberwatch({program.string()}, folder.Path() / "emberwatch.log");

  const auto desktop = os::DesktopWindows::Open();
  const auto gameWindow = FindWindow(*desktop, L"Diablo IV Main Window Class", L"");
  const os::HWND barWindow = FindBar(*desktop);
  if (!gameWindow || barWindow == 0) {
    std::fprintf(stderr, "the game window or the bar did not appear\n%s", ReadFile(folder.Path() / "emberwatch.log").c_str());
    return 1;
  }
  // Let start-up (first poll, reports) settle before measuring.
  std::this_thread::sleep_for(15s);

  const double cpuBefore = testing_support::CpuSeconds(emberwatch.Pid());
  const auto idleStart = Clock::now();
  std::this_thread::sleep_for(kIdleSpan);
  const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double cpuPercent = (testing_support::CpuSeconds(emberwatch.Pid()) - cpuBefore) / idleSeconds * 100;
  const double pss = testing_support::TreePssMiB(emberwatch.Pid());

  Display* display = XOpenDisplay(nullptr);
  std::vector<double> delays;
  for (int i = 0; i < kMoves; ++i) {
    os::RECT before;
    desktop->GetWindowRect(barWindow, before);
    const int x = 150 + (i % 2 == 0 ? 40 : 0);
    XMoveWindow(display, *gameWindow, x, 100 + i % 3);
    XSync(display, False);
    const auto moved = Clock::now();
    testing_support::WaitFor(
        [&] {
          os::RECT now;
          return desktop->GetWindowRect(barWindow, now) && now != before;
        },
        2s);
    delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - moved).count());
  }
  XCloseDisplay(display);
  std::sort(delays.begin(), delays.end());

  std::printf("idle CPU over %.0f s: %.3f %% of one core\n", idleSeconds, cpuPercent);
  std::printf("memory (PSS of the process tree): %.1f MiB\n", pss);
  if (!delays.empty()) {
    std::printf("bar follows a game-window move: median %.1f ms, worst %.1f ms (%zu moves)\n",
                delays[delays.size() / 2], delays.back(), delays.size());
  }
  return 0;
}
