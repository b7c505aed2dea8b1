// How fast the tracking server takes datagrams on loopback: a burst sent as
// fast as one socket can, and a steady rate, each until every datagram is a
// row (or arrivals stop: the rest were lost). "lost" counts the datagrams
// per iteration that never became rows; "rows/s" is what was stored. The
// same runs against a bare receiver (recvmmsg, discarded) give the
// machine's own limit to compare with; BM_IngestAgainstBareReceiver runs
// both in turn and gives their ratio.
//
// And how an HTTP host holds against 500 slow clients: the latency of
// ordinary requests meanwhile (p50, p99) and how long stopping takes.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>

#include "Deflated.h"
#include "EventStore.h"
#include "HttpHost.h"
#include "SlowClients.h"
#include "TempDir.h"
#include "TrackingServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::Deflated;

// Arrivals that stall this long mean the rest were lost.
constexpr auto kStall = 500ms;

// A body as the program's sender makes it: common data plus the event's.
const char* const kBody =
    R"({"_x":"gearloft_event_track","cookie_id":"5f0c6a4e-3d0b-4f7e-9d59-2b1c8e7a1f33","helltide":1,)"
    R"("pinned":true,"position":[120,340],"shown_ms":1765771200000,"track_id":123456789,"type":"track",)"
    R"("window":"event_overlay","x_event_id":"web_diablo4_icon_click"})"
    "\n";

// When the last of `target` arrivals came, and how many never did (arrivals
// stalled for kStall), `count` saying how many so far.
struct Arrivals {
  Clock::time_point last;
  std::int64_t missing = 0;
};

Arrivals WaitForArrivals(const std::function<std::int64_t()>& count, std::int64_t target) {
  std::int64_t seen = count();
  auto lastArrival = Clock::now();
  while (seen < target && Clock::now() - lastArrival < kStall) {
    std::this_thread::sleep_for(1ms);
    if (const std::int64_t now = count(); now != seen) {
      seen = now;
      lastArrival = Clock::now();
    }
  }
  return {lastArrival, target - seen};
}

// A UDP socket connected to 127.0.0.1:port.
class Sender {
 public:
  explicit Sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      throw std::runtime_error("cannot connect a UDP socket");
    }
  }
  ~Sender() { ::close(fd_); }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  void Send(const std::string& bytes) const { ::send(fd_, bytes.data(), bytes.size(), 0); }

 private:
  int fd_;
};

// A tracking server on loopback with its store in a temporary folder.
class Bench {
 public:
  Bench() {
    std::string error;
    store_ = services::EventStore::Open(dir_ / services::EventStore::kFileName, error);
    tracking_ = store_ ? std::make_unique<services::TrackingServer>(*store_) : nullptr;
    if (!tracking_ || !tracking_->StartDatagrams("127.0.0.1", 0, error)) {
      throw std::runtime_error(error);
    }
    sender_ = std::make_unique<Sender>(tracking_->DatagramPort());
  }

  const Sender& Client() const { return *sender_; }

  std::int64_t Rows() const {
    const std::vector<services::StoredEvent> newest = store_->Latest(1);
    return newest.empty() ? 0 : newest[0].id;
  }

  // Waits until `rows` rows exist or arrivals stall.
  Arrivals WaitForRows(std::int64_t rows) const {
    return WaitForArrivals([this] { return Rows(); }, rows);
  }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<services::EventStore> store_;
  std::unique_ptr<services::TrackingServer> tracking_;
  std::unique_ptr<Sender> sender_;
};

void Report(benchmark::State& state, std::int64_t sent, std::int64_t lost) {
  state.SetItemsProcessed(sent - lost);
  state.counters["lost"] = benchmark::Counter(static_cast<double>(lost), benchmark::Counter::kAvgIterations);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(sent - lost), benchmark::Counter::kIsRate);
}

// Sends `count` datagrams back to back.
void SendAll(const Sender& sender, const std::string& datagram, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    sender.Send(datagram);
  }
}

// Sends `count` datagrams at `rate` per second.
void SendSteadily(const Sender& sender, const std::string& datagram, std::int64_t rate, std::int64_t count) {
  const auto begin = Clock::now();
  for (std::int64_t i = 0; i < count;) {
    const auto elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    for (const auto due = std::min(count, static_cast<std::int64_t>(elapsed * static_cast<double>(rate)) + 1); i < due;
         ++i) {
      sender.Send(datagram);
    }
    std::this_thread::sleep_for(100us);
  }
}

// Each iteration `send` sends `count` datagrams; `arrived` counts those that
// arrived so far. Reports how many arrived and how many were lost.
void MeasureLosses(benchmark::State& state, std::int64_t count, const std::function<void()>& send,
                   const std::function<std::int64_t()>& arrived) {
  std::int64_t sent = 0;
  std::int64_t lost = 0;
  for (auto _ : state) {
    const std::int64_t start = arrived();
    send();
    sent += count;
    lost += WaitForArrivals(arrived, start + count).missing;
  }
  Report(state, sent, lost);
}

// `range(0)` datagrams sent back to back.
void BM_DatagramBurst(benchmark::State& state) {
  const std::string datagram = Deflated(kBody);
  const std::int64_t burst = state.range(0);
  Bench bench;
  MeasureLosses(
      state, burst, [&] { SendAll(bench.Client(), datagram, burst); }, [&] { return bench.Rows(); });
}
BENCHMARK(BM_DatagramBurst)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The rates the steady runs send at, each once.
void SteadyRates(benchmark::internal::Benchmark* bench) {
  bench->Arg(16000)->Arg(32000)->Arg(64000)->Arg(128000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Two seconds of datagrams at `range(0)` per second: long enough for a rate
// above what the server takes to fill the socket's buffer.
void BM_DatagramSteady(benchmark::State& state) {
  const std::string datagram = Deflated(kBody);
  const std::int64_t rate = state.range(0);
  const std::int64_t count = rate * 2;
  Bench bench;
  MeasureLosses(
      state, count, [&] { SendSteadily(bench.Client(), datagram, rate, count); }, [&] { return bench.Rows(); });
}
BENCHMARK(BM_DatagramSteady)->Apply(SteadyRates);

// Reads datagrams with recvmmsg and discards them, counting: the most a
// receiver on this machine can take.
class BareReceiver {
 public:
  BareReceiver() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), stop_(::eventfd(0, EFD_CLOEXEC)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    constexpr int kBuffer = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kBuffer, sizeof(kBuffer));
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Receive(); });
  }
  ~BareReceiver() {
    eventfd_write(stop_, 1);
    thread_.join();
    ::close(fd_);
    ::close(stop_);
  }
  BareReceiver(const BareReceiver&) = delete;
  BareReceiver& operator=(const BareReceiver&) = delete;

  int Port() const { return port_; }
  std::int64_t Received() const { return received_; }

 private:
  void Receive() {
    constexpr unsigned kBatch = 32;
    std::vector<char> buffers(kBatch * 2048);
    std::vector<iovec> slices(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    pollfd entries[] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (::poll(entries, 2, -1) > 0 && entries[1].revents == 0) {
      for (unsigned i = 0; i < kBatch; ++i) {
        slices[i] = {buffers.data() + i * 2048, 2048};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &slices[i];
        messages[i].msg_hdr.msg_iovlen = 1;
      }
      const int got = ::recvmmsg(fd_, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
      received_ += std::max(got, 0);
    }
  }

  int fd_;
  int stop_;
  int port_ = 0;
  std::atomic<std::int64_t> received_ = 0;
  std::thread thread_;
};

// Waits until `target` datagrams arrived or arrivals stall.
Arrivals WaitForReceived(const BareReceiver& receiver, std::int64_t target) {
  return WaitForArrivals([&receiver] { return receiver.Received(); }, target);
}

// The machine's own limit: BM_DatagramBurst and BM_DatagramSteady against
// a receiver that only reads.
void BM_BareReceiverBurst(benchmark::State& state) {
  const std::string datagram = Deflated(kBody);
  const std::int64_t burst = state.range(0);
  BareReceiver receiver;
  const Sender sender(receiver.Port());
  MeasureLosses(
      state, burst, [&] { SendAll(sender, datagram, burst); }, [&] { return receiver.Received(); });
}
BENCHMARK(BM_BareReceiverBurst)->Arg(10000)->Arg(50000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareReceiverSteady(benchmark::State& state) {
  const std::string datagram = Deflated(kBody);
  const std::int64_t rate = state.range(0);
  const std::int64_t count = rate * 2;
  BareReceiver receiver;
  const Sender sender(receiver.Port());
  MeasureLosses(
      state, count, [&] { SendSteadily(sender, datagram, rate, count); }, [&] { return receiver.Received(); });
}
BENCHMARK(BM_BareReceiverSteady)->Apply(SteadyRates);

// A burst of `count` datagrams: how many per second arrived, from the first
// send to the last arrival, how many never did, and the CPU time the whole
// process (sender included) spent per datagram, which the machine's other
// load does not change the way it changes the rate.
struct BurstRate {
  double perSecond = 0;
  std::int64_t lost = 0;
  double cpuMicroseconds = 0;
};

double ProcessCpuSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

BurstRate SendBurst(const Sender& sender, const std::string& datagram, std::int64_t count,
                    const std::function<Arrivals(std::int64_t count)>& waitForArrivals) {
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  SendAll(sender, datagram, count);
  const Arrivals arrivals = waitForArrivals(count);
  const double seconds = std::chrono::duration<double>(arrivals.last - start).count();
  return {static_cast<double>(count - arrivals.missing) / seconds, arrivals.missing,
          (ProcessCpuSeconds() - cpuStart) * 1e6 / static_cast<double>(count)};
}

// The issue's measure: bursts of `range(0)` to the bare receiver and to the
// tracking server in turn, each iteration; the datagrams per second each
// took (the tracking server's counted once stored as rows), and the ratio.
void BM_IngestAgainstBareReceiver(benchmark::State& state) {
  const std::string datagram = Deflated(kBody);
  const std::int64_t burst = state.range(0);
  BareReceiver receiver;
  const Sender bareSender(receiver.Port());
  Bench tracking;
  BurstRate bare;
  BurstRate stored;
  for (auto _ : state) {
    const std::int64_t received = receiver.Received();
    const BurstRate bareRate = SendBurst(
        bareSender, datagram, burst, [&](std::int64_t count) { return WaitForReceived(receiver, received + count); });
    const std::int64_t rows = tracking.Rows();
    const BurstRate storedRate = SendBurst(tracking.Client(), datagram, burst,
                                           [&](std::int64_t count) { return tracking.WaitForRows(rows + count); });
    for (auto [sum, rate] : {std::pair{&bare, &bareRate}, {&stored, &storedRate}}) {
      sum->perSecond += rate->perSecond;
      sum->lost += rate->lost;
      sum->cpuMicroseconds += rate->cpuMicroseconds;
    }
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["bare/s"] = bare.perSecond / iterations;
  state.counters["stored/s"] = stored.perSecond / iterations;
  state.counters["ratio"] = stored.perSecond / bare.perSecond;
  state.counters["lost"] = static_cast<double>(stored.lost) / iterations;
  state.counters["bare_cpu_us"] = bare.cpuMicroseconds / iterations;
  state.counters["stored_cpu_us"] = stored.cpuMicroseconds / iterations;
}
BENCHMARK(BM_IngestAgainstBareReceiver)->Arg(10000)->Arg(50000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ordinary requests to a host while `range(0)` slow clients, each from its
// own loopback address, send a byte of a request line every second; then
// how long the host takes to stop with them still connected.
void BM_RequestsBesideSlowClients(benchmark::State& state) {
  auto host = std::make_unique<services::HttpHost>(std::make_unique<httplib::Server>());
  host->Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("hello", "text/plain");
  });
  if (!host->Start("127.0.0.1", 0)) {
    throw std::runtime_error("cannot serve");
  }
  const int slowCount = static_cast<int>(state.range(0));
  const services::SlowClients slow(host->Port(), slowCount, services::SlowClients::Sources::kOwnAddresses, 1s);
  httplib::Client client("127.0.0.1", host->Port());
  client.set_read_timeout(15s);
  std::vector<double> milliseconds;
  for (auto _ : state) {
    const auto start = Clock::now();
    const httplib::Result reply = client.Get("/hello");
    milliseconds.push_back(reply && reply->status == 200
                               ? std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                               : 1e9);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["slow_open"] = slow.Open();
  state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
  const auto stopping = Clock::now();
  host.reset();
  state.counters["stop_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
}
BENCHMARK(BM_RequestsBesideSlowClients)->Arg(500)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Storing alone, without the socket, inflation and parsing.
void BM_StoreAdd(benchmark::State& state) {
  testing_support::TempDir dir;
  std::string error;
  const auto store = services::EventStore::Open(dir / services::EventStore::kFileName, error);
  for (auto _ : state) {
    store->Add(1765771200000, "udp", "gearloft_event_track", kBody);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreAdd);

// Storing `range(0)` events a transaction, as the writer does with what it
// finds queued.
void BM_StoreBatch(benchmark::State& state) {
  testing_support::TempDir dir;
  std::string error;
  const auto store = services::EventStore::Open(dir / services::EventStore::kFileName, error);
  const std::vector<services::NewEvent> batch(static_cast<std::size_t>(state.range(0)),
                                              {1765771200000, "udp", "gearloft_event_track", kBody});
  for (auto _ : state) {
    store->AddBatch(batch);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreBatch)->Arg(16)->Arg(128)->Arg(1024)->Arg(8192);

}  // namespace
