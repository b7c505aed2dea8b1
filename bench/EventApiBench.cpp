// Event-API requests per second on loopback: one keep-alive client asking
// for the event document as fast as it can, as Emberwatch's players would
// all at once.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <memory>

#include "EventApi.h"
#include "HttpHost.h"
#include "ScheduleModel.h"
#include "ServiceDefaults.h"

namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void BM_EventDocumentRequests(benchmark::State& state) {
  std::string error;
  const auto model = schedule::ScheduleModel::Load(std::filesystem::path(services::kDataFolder) / "schedule.json", error);
  if (!model) {
    state.SkipWithError(error.c_str());
    return;
  }
  services::HttpHost host(std::make_unique<httplib::Server>());
  services::EventApi(*model, NowMs).Register(host.Server());
  if (!host.Start("127.0.0.1", 0)) {
    state.SkipWithError("cannot bind");
    return;
  }
  httplib::Client client("127.0.0.1", host.Port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (auto _ : state) {
    const auto reply = client.Get("/api/diabloiv/cache/operate");
    if (!reply || reply->status != 200) {
      state.SkipWithError("request failed");
      return;
    }
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventDocumentRequests)->UseRealTime()->MinTime(2.0);

}  // namespace
