// The overlay-sized window's costs: a full repaint of a 560 x 125
// translucent window with five image buttons and ten text lines, and the CPU
// an idle shown window uses over ten seconds.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "ResourceProvider.h"
#include "SApplication.h"
#include "SHostWnd.h"
#include "WindowApi.h"
#include "XvfbServer.h"

namespace toolkit {
EmbeddedFiles BenchResources();
}  // namespace toolkit

namespace {

using namespace std::chrono_literals;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Xvfb, the application and the shown bar, for the whole run.
struct Fixture {
  Fixture() {
    app = toolkit::SApplication::Create("SOUIHOST");
    auto provider = std::make_unique<toolkit::ResourceProvider>();
    provider->Init(toolkit::BenchResources());
    app->AddResourceProvider(std::move(provider), "uidef:xml_init");
    bar = std::make_unique<toolkit::SHostWnd>("LAYOUT:xml_bar");
    bar->Create(0, 0, os::WS_EX_TOPMOST, 0, 0, 0, 0);
    bar->ShowWindow(os::SW_SHOW);
    RunFor(200ms);
  }

  // Runs the UI loop for `span`.
  void RunFor(std::chrono::milliseconds span) {
    const os::HWND stopper = os::CreateMessageWindow([](os::HWND, os::UINT message, os::WPARAM, os::LPARAM) {
      if (message == os::WM_TIMER) {
        os::PostQuitMessage(0);
      }
      return os::LRESULT{0};
    });
    os::SetTimer(stopper, 1, static_cast<os::UINT>(span.count()));
    app->Loop().Run();
    os::DestroyWindow(stopper);
  }

  testing_support::XvfbServer server{testing_support::XvfbServer::WindowManager::kOpenbox};
  std::unique_ptr<toolkit::SApplication> app;
  std::unique_ptr<toolkit::SHostWnd> bar;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_FullRepaint(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    fixture.bar->GetRoot()->Invalidate();
    fixture.bar->UpdateNow();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_IdleWindowCpuOverTenSeconds(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    fixture.RunFor(10s);
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - before) * 1000;
  }
}
BENCHMARK(BM_IdleWindowCpuOverTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
