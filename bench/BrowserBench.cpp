// The web view as a player meets it, measured in one run on a private Xvfb:
// opening a small page with no browser engine running (cold) until its
// first picture is in the browser control, opening a second address
// (warm), the CPU of the program and its engine while a static page is
// shown for ten seconds, and the memory (PSS) of the whole process tree with
// the page open and once the engine has ended after the page was hidden.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserMessages.h"
#include "LoopBench.h"
#include "PageWindow.h"
#include "ProcessTree.h"
#include "SOUIEngine.h"
#include "ServerThread.h"
#include "TempDir.h"
#include "TextConversion.h"
#include "WindowApi.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::EngineProcesses;
using bench::MillisecondsSince;
using bench::ProgramPssMiB;
using bench::RunLoopUntil;

constexpr const char* kIdleSeconds = "5";
constexpr auto kStaticSpan = 10s;
constexpr auto kDeadline = 60s;
constexpr std::uint32_t kRed = 0xFFE03020;
constexpr std::uint32_t kGreen = 0xFF20A040;

std::string PageOf(const char* colour) {
  return std::string("<!DOCTYPE html><html><body style=\"margin:0;background:") + colour +
         "\"><p style=\"font:20px sans-serif;color:white\">Emberwatch</p></body></html>";
}

// The window's picture at the centre of its client area.
std::uint32_t CentrePixel(const ui::PageWindow& window) {
  const toolkit::HostCanvas& canvas = window.Canvas();
  const os::SIZE size = canvas.Size();
  if (canvas.Pixels() == nullptr || size.cx == 0 || size.cy == 0) {
    return 0;
  }
  const auto* row = canvas.Pixels() + static_cast<std::ptrdiff_t>(size.cy / 2) * canvas.Stride();
  return reinterpret_cast<const std::uint32_t*>(row)[size.cx / 2];
}

// CPU seconds of the program and its engine.
double ProgramCpuSeconds(const std::vector<pid_t>& desktop) {
  double seconds = testing_support::CpuSeconds(getpid());
  for (const pid_t pid : EngineProcesses(desktop)) {
    seconds += testing_support::CpuSeconds(pid);
  }
  return seconds;
}


}  // namespace

int main(int, char** argv) {
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox);
  // Xvfb and openbox are children of this process too; they are not measured.
  const std::vector<pid_t> desktop = testing_support::Descendants(getpid());
  testing_support::TempDir folder;
  std::filesystem::current_path(folder.Path());
  setenv("EMBERWATCH_BROWSER_IDLE_S", kIdleSeconds, 1);
  httplib::Server pages;
  pages.Get("/red.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(PageOf("#e03020"), "text/html");
  });
  pages.Get("/green.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(PageOf("#20a040"), "text/html");
  });
  testing_support::ServerThread serving(pages);

  app::SOUIEngine engine(L"imgdecoder-gdip");
  if (!server.IsRunning() || !engine.StartForPageWindows(argv)) {
    return 1;
  }
  os::MessageLoop& loop = engine.App().Loop();

  const double startPss = ProgramPssMiB(desktop);
  ui::PageWindow window;
  const auto coldStart = Clock::now();
  if (!window.Open(serving.Url("http", "/red.html"), "bench", 0) ||
      !RunLoopUntil(loop, [&] { return CentrePixel(window) == kRed; }, kDeadline)) {
    std::fprintf(stderr, "the first page never showed\n");
    return 1;
  }
  const double coldMs = MillisecondsSince(coldStart);

  const std::wstring second = os::Utf8ToWide(serving.Url("http", "/green.html"));
  const auto warmStart = Clock::now();
  window.FindChildByName("page_browser")
      ->SSendMessage(controls::kBrowserLoadUrl, 0, reinterpret_cast<os::LPARAM>(second.c_str()));
  if (!RunLoopUntil(loop, [&] { return CentrePixel(window) == kGreen; }, kDeadline)) {
    std::fprintf(stderr, "the second page never showed\n");
    return 1;
  }
  const double warmMs = MillisecondsSince(warmStart);

  RunLoopUntil(loop, [] { return false; }, 2s);  // the page settles
  const double cpuBefore = ProgramCpuSeconds(desktop);
  const double ownCpuBefore = testing_support::CpuSeconds(getpid());
  const auto staticStart = Clock::now();
  RunLoopUntil(loop, [] { return false; }, kStaticSpan);
  const double staticSeconds = std::chrono::duration<double>(Clock::now() - staticStart).count();
  const double staticCpuPercent = (ProgramCpuSeconds(desktop) - cpuBefore) / staticSeconds * 100;
  const double ownCpuPercent = (testing_support::CpuSeconds(getpid()) - ownCpuBefore) / staticSeconds * 100;
  const double openPss = ProgramPssMiB(desktop);
  const std::size_t openProcesses = EngineProcesses(desktop).size();

  window.ShowWindow(os::SW_HIDE);
  const bool engineEnded =
      RunLoopUntil(loop, [&] { return EngineProcesses(desktop).empty(); }, kDeadline);
  const double idlePss = ProgramPssMiB(desktop);

  std::printf("cold open to first picture:  %8.1f ms   (goal < 1500)\n", coldMs);
  std::printf("warm open of a second page:  %8.1f ms   (goal < 300)\n", warmMs);
  std::printf("static page, 10 s:           %8.2f %% of a core, program and engine (the program alone %.2f %%)\n",
              staticCpuPercent, ownCpuPercent);
  std::printf("page open:                   %8.1f MiB PSS, %zu engine processes   (goal <= 200)\n", openPss,
              openProcesses);
  std::printf("after %s s hidden:            %8.1f MiB PSS, engine %s (%.1f MiB before the first page)\n",
              kIdleSeconds, idlePss, engineEnded ? "ended" : "STILL RUNNING", startPss);
  return engineEnded ? 0 : 1;
}
