// The event pages as a player opens them from the bar, measured in one run on
// a private Xvfb: a click on the Helltide entry with no browser engine
// running (cold) until the page's first picture is in the dialog, a click on
// Legion in the open dialog (warm) until its page shows, and the memory (PSS)
// of the whole process tree with the page open and once the engine has ended
// after the page was closed; then the CPU a page that changes once a second
// costs in the dialog, beside a WebKitGTK window showing it
// (bench/webkit_page.py), each side by process, and the bar's own share.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "DiabloIVDataManager.h"
#include "EmberwatchMainDlg.h"
#include "LoopBench.h"
#include "ProcessTree.h"
#include "ReadFile.h"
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
constexpr auto kDeadline = 60s;
constexpr auto kSettle = 8s;
// A page that changes once a second and asks the bridge each time, as the
// event maps do while they count down.
constexpr const char* kTickingPage = "/ticking.html";
constexpr const char* kTickingPageText = R"html(<!doctype html><html><body style="margin:0;background:#202020;color:#e0e0e0">
  <h3 id="left">--</h3><p id="data"></p><script>
  let left = 3600;
  setInterval(() => {
    document.getElementById('left').textContent = new Date(--left * 1000).toISOString().substr(11, 8);
    cefQuery({request: 'GetDiabloIVData', onSuccess: (text) => { document.getElementById('data').textContent = text.length; },
              onFailure: (code) => { document.getElementById('data').textContent = 'failed ' + code; }});
  }, 1000);
</script></body></html>)html";
constexpr auto kCpuSpan = 20s;
constexpr auto kBarSpan = 10s;
constexpr double kShownShare = 0.005;
// Our pages' titles sit in the top band of the page area, bright on dark.
constexpr int kPageTop = 42 + 4;
constexpr int kTitleBand = 40;
constexpr std::uint32_t kBrightRed = 0xC0;

// The dialog's picture of its page's title band, row by row.
std::vector<std::uint32_t> TitleBand(const ui::OstrelBrowserDialog& dialog) {
  const toolkit::HostCanvas& canvas = dialog.Canvas();
  const os::SIZE size = canvas.Size();
  std::vector<std::uint32_t> band;
  if (canvas.Pixels() == nullptr || size.cy < kPageTop + kTitleBand) {
    return band;
  }
  for (int y = kPageTop; y < kPageTop + kTitleBand; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(canvas.Pixels() + static_cast<std::ptrdiff_t>(y) *
                                                                                  canvas.Stride());
    band.insert(band.end(), row, row + size.cx);
  }
  return band;
}

bool HasTitle(const std::vector<std::uint32_t>& band) {
  return std::any_of(band.begin(), band.end(), [](std::uint32_t pixel) { return ((pixel >> 16) & 0xFF) > kBrightRed; });
}

// The CPU of a group of processes, in % of one core.
struct Share {
  std::string name;
  double percent = 0;
};

struct CpuUse {
  double program = 0;  // this process and its engine, in % of one core
  double anchor = 0;   // the WebKitGTK window's processes; 0 without one
  std::vector<Share> programShares;  // this process, then the engine's by kind
  std::vector<Share> anchorShares;   // the anchor's processes by name
};

// What a process of the run does: an engine process by its kind (the
// engine rewrites its command line into one line of words; its browser
// process has no --type), another by its program's name.
std::string ProcessKind(pid_t pid) {
  const std::string commandLine = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  const std::string program =
      std::filesystem::path(commandLine.substr(0, commandLine.find_first_of(std::string(" \0", 2)))).filename();
  if (program.rfind("chrom", 0) != 0) {
    return program;
  }
  constexpr std::string_view kType = " --type=";
  const std::size_t at = commandLine.find(kType);
  if (at == std::string::npos) {
    return "engine browser";
  }
  const std::size_t from = at + kType.size();
  return "engine " + commandLine.substr(from, commandLine.find(' ', from) - from);
}

// The CPU of processes over a span, summed by their kind (`nameOf`), in
// the order the kinds first come.
class KindMeter {
 public:
  KindMeter(std::vector<pid_t> processes, const std::function<std::string(pid_t)>& nameOf)
      : meter_(processes, testing_support::RunSeconds) {
    for (const pid_t pid : processes) {
      names_.push_back(nameOf(pid));
    }
  }
  std::vector<Share> Shares() const {
    const std::vector<double> percent = meter_.Percent();
    std::vector<Share> shares;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const auto same = std::find_if(shares.begin(), shares.end(), [&](const Share& share) { return share.name == names_[i]; });
      if (same == shares.end()) {
        shares.push_back({names_[i], percent[i]});
      } else {
        same->percent += percent[i];
      }
    }
    return shares;
  }

 private:
  bench::CpuMeter meter_;
  std::vector<std::string> names_;
};

double Total(const std::vector<Share>& shares) {
  double total = 0;
  for (const Share& share : shares) {
    total += share.percent;
  }
  return total;
}

void PrintShares(const char* side, const std::vector<Share>& shares) {
  std::printf("  %-10s", side);
  for (const Share& share : shares) {
    if (share.percent >= kShownShare) {
      std::printf("  %s %.2f", share.name.c_str(), share.percent);
    }
  }
  std::printf("\n");
}

// The dialog with a page that counts down once a second (its watermark over
// the page, the bridge answering) and a WebKitGTK window showing the same page
// with a stand-in bridge, side by side on the same display, over one span.
CpuUse MeasureAgainstWebKit(os::MessageLoop& loop, ui::OstrelBrowserDialog& dialog, const std::string& url,
                            const std::vector<pid_t>& desktop) {
  dialog.ApplyCaptionSkins("helltide");
  dialog.SetUrl(std::wstring(url.begin(), url.end()));
  dialog.ShowPage("helltide", ui::OstrelBrowserDialog::kEventMapSize);
  RunLoopUntil(loop, [] { return false; }, kSettle);
  // Taken before the anchor starts, which would count among them.
  std::vector<pid_t> program{getpid()};
  const std::vector<pid_t> engine = EngineProcesses(desktop);
  program.insert(program.end(), engine.begin(), engine.end());
  const std::string document = os::WideToUtf8(data::DiabloIVDataManager::GetInstance().GetEventDataJson());
  // Debian's Python, which has the GObject bindings.
  testing_support::ChildProcess anchor({"/usr/bin/python3", WEBKIT_PAGE_SCRIPT, url, document});
  RunLoopUntil(loop, [] { return false; }, kSettle);
  std::vector<pid_t> anchorProcesses;
  if (anchor.IsStarted()) {
    anchorProcesses = testing_support::Descendants(anchor.Pid());
    anchorProcesses.insert(anchorProcesses.begin(), anchor.Pid());
  }
  const auto ours = [self = getpid()](pid_t pid) { return pid == self ? std::string("this process") : ProcessKind(pid); };
  const KindMeter programMeter(program, ours);
  const KindMeter anchorMeter(anchorProcesses, ProcessKind);
  RunLoopUntil(loop, [] { return false; }, kCpuSpan);
  CpuUse use;
  use.programShares = programMeter.Shares();
  use.anchorShares = anchorMeter.Shares();
  use.program = Total(use.programShares);
  use.anchor = Total(use.anchorShares);
  return use;
}

}  // namespace

int main(int, char** argv) {
  testing_support::XvfbServer server(testing_support::XvfbServer::WindowManager::kOpenbox);
  const std::vector<pid_t> desktop = testing_support::Descendants(getpid());
  testing_support::TempDir folder;
  std::filesystem::current_path(folder.Path());
  httplib::Server pages;
  pages.set_mount_point("/", WEB_ROOT);
  pages.Get(kTickingPage, [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kTickingPageText, "text/html");
  });
  testing_support::ServerThread serving(pages);
  // The pages come from the loopback server; nothing else answers, and no
  // report leaves the machine.
  setenv("EMBERWATCH_EVENT_PAGE_HOST", serving.Host().c_str(), 1);
  for (const char* host : {"EMBERWATCH_API_HOST", "EMBERWATCH_DOWNLOAD_HOST", "EMBERWATCH_HOME_HOST"}) {
    setenv(host, "127.0.0.1:1", 1);
  }
  setenv("EMBERWATCH_TRACKING_ADDR", "", 1);
  setenv("EMBERWATCH_BROWSER_IDLE_S", kIdleSeconds, 1);

  app::SOUIEngine engine(L"imgdecoder-gdip");
  if (!server.IsRunning() || !engine.StartForPageWindows(argv)) {
    return 1;
  }
  os::MessageLoop& loop = engine.App().Loop();
  const double startPss = ProgramPssMiB(desktop);
  ui::EmberwatchMainDlg bar;
  bar.Create(0, 0x02010000, os::WS_EX_TOPMOST, 0, 0, 560, 125);
  os::SendMessage(bar.Handle(), os::WM_INITDIALOG, 0, 0);
  ui::OstrelBrowserDialog* dialog = bar.BrowserDialog();
  if (dialog == nullptr) {
    std::fprintf(stderr, "no event-page dialog\n");
    return 1;
  }
  // The bar ticks once a second whatever the dialog shows; the anchor has
  // no bar, so its share is told apart.
  RunLoopUntil(loop, [] { return false; }, 2s);  // the bar settles
  const bench::CpuMeter barMeter({getpid()}, testing_support::RunSeconds);
  RunLoopUntil(loop, [] { return false; }, kBarSpan);
  const double barAlone = barMeter.Percent().front();
  const auto click = [&](const char* entry) { bar.FindChildByName(entry)->FindChildByName("btn")->FireCommand(); };

  const auto coldStart = Clock::now();
  click("helltide_option");
  if (!RunLoopUntil(loop, [&] { return HasTitle(TitleBand(*dialog)); }, kDeadline)) {
    std::fprintf(stderr, "the Helltide page never showed\n");
    return 1;
  }
  const double coldMs = MillisecondsSince(coldStart);
  RunLoopUntil(loop, [] { return false; }, 2s);  // the page settles
  const std::vector<std::uint32_t> helltide = TitleBand(*dialog);

  const auto warmStart = Clock::now();
  click("legion_option");
  if (!RunLoopUntil(loop, [&] { const auto band = TitleBand(*dialog); return HasTitle(band) && band != helltide; },
                    kDeadline)) {
    std::fprintf(stderr, "the Legion page never showed\n");
    return 1;
  }
  const double warmMs = MillisecondsSince(warmStart);
  RunLoopUntil(loop, [] { return false; }, 2s);
  const double openPss = ProgramPssMiB(desktop);
  const std::size_t openProcesses = EngineProcesses(desktop).size();

  const CpuUse cpu = MeasureAgainstWebKit(loop, *dialog, "http://" + serving.Host() + kTickingPage, desktop);

  dialog->ClosePage();
  const bool engineEnded = RunLoopUntil(loop, [&] { return EngineProcesses(desktop).empty(); }, kDeadline);
  const double idlePss = ProgramPssMiB(desktop);

  std::printf("click to first picture, cold: %8.1f ms   (goal < 1500)\n", coldMs);
  std::printf("click to first picture, warm: %8.1f ms   (goal < 300)\n", warmMs);
  std::printf("page open:                    %8.1f MiB PSS, %zu engine processes\n", openPss, openProcesses);
  std::printf("after %s s closed:             %8.1f MiB PSS, engine %s (%.1f MiB before the first page)\n",
              kIdleSeconds, idlePss, engineEnded ? "ended" : "STILL RUNNING", startPss);
  if (cpu.anchor > 0) {
    std::printf("ticking page shown, CPU:      %8.2f %% of a core, WebKitGTK beside it %.2f %% (%.2fx, goal <= 0.6x)\n",
                cpu.program, cpu.anchor, cpu.program / cpu.anchor);
  } else {
    std::printf("ticking page shown, CPU:      %8.2f %% of a core (no WebKitGTK anchor: %s)\n", cpu.program,
                "scripts/install-bench-deps.sh");
  }
  PrintShares("ours:", cpu.programShares);
  if (cpu.anchor > 0) {
    PrintShares("WebKitGTK:", cpu.anchorShares);
  }
  std::printf("the bar alone, before any page: %7.2f %% of a core (within this process's share)\n", barAlone);
  return engineEnded ? 0 : 1;
}
