// Throughput of the telemetry path: events per second from Track through the
// sender's queue to compressed datagrams received on loopback, and the cost
// of stamping one event with the common data.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Analytics.h"
#include "DefaultDater.h"
#include "DefaultProperties.h"
#include "DefaultSender.h"
#include "UdpReceiver.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

// Counts the datagrams that arrive and inflate, on a thread of its own.
class ArrivalCounter {
 public:
  ArrivalCounter() : thread_([this] { Run(); }) {}
  ~ArrivalCounter() {
    stop_ = true;
    thread_.join();
  }

  int Port() const { return receiver_.Port(); }
  std::int64_t Count() const { return count_; }

 private:
  void Run() {
    while (!stop_) {
      if (receiver_.ReceiveInflated(50ms)) {
        ++count_;
      }
    }
  }

  testing_support::UdpReceiver receiver_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> count_{0};
  std::thread thread_;  // last: starts once the rest exists
};

// An event as a window's fill callback would make it.
void FillTypicalEvent(telemetry::PropertiesBase& bag) {
  bag.SetString("window", "event_overlay");
  bag.SetInt("helltide", 1);
  bag.SetInt64("shown_ms", 1765771200000);
  bag.SetBool("pinned", true);
  bag.SetIntArray("position", {120, 340});
}

void BM_TrackToDatagram(benchmark::State& state) {
  const auto batch = static_cast<std::int64_t>(state.range(0));
  ArrivalCounter arrivals;
  telemetry::Analytics analytics;
  analytics.SetDater(new telemetry::DefaultDater());
  analytics.SetSender(new telemetry::DefaultSender(
      nullptr, telemetry::TrackingEndpoint{"127.0.0.1", 0, arrivals.Port(), ""}));
  std::int64_t tracked = 0;
  for (auto _ : state) {
    const std::int64_t expected = arrivals.Count() + batch;
    for (std::int64_t i = 0; i < batch; ++i) {
      telemetry::DefaultProperties bag;
      FillTypicalEvent(bag);
      analytics.Track(telemetry::kEventChannel, telemetry::kDatagramTransport, "bench", &bag);
    }
    tracked += batch;
    // The batch counts once its datagrams have arrived (or were lost).
    testing_support::WaitFor([&] { return arrivals.Count() >= expected; }, 5s);
  }
  state.SetItemsProcessed(arrivals.Count());
  state.counters["tracked"] = static_cast<double>(tracked);
  state.counters["arrived"] = static_cast<double>(arrivals.Count());
}
BENCHMARK(BM_TrackToDatagram)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Arg 0: both layers empty (the program's state); 1: four members in each.
void BM_FillEvent(benchmark::State& state) {
  telemetry::DefaultDater dater;
  if (state.range(0) != 0) {
    telemetry::DefaultProperties base;
    telemetry::DefaultProperties common;
    FillTypicalEvent(base);
    FillTypicalEvent(common);
    dater.SetBaseProperties(&base);
    dater.SetCommonProperties(&common);
  }
  for (auto _ : state) {
    telemetry::DefaultProperties bag;
    FillTypicalEvent(bag);
    dater.FillEvent(&bag);
    benchmark::DoNotOptimize(bag);
  }
}
BENCHMARK(BM_FillEvent)->Arg(0)->Arg(1);

}  // namespace
