// emberwatch-services: the product's web services on loopback, the default
// peer of Emberwatch and of the end-to-end tests.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CertificateAuthority.h"
#include "Config.h"
#include "DownloadHost.h"
#include "EventApi.h"
#include "EventStore.h"
#include "HomeHost.h"
#include "HttpHost.h"
#include "InheritedSockets.h"
#include "PageHost.h"
#include "ServiceOptions.h"
#include "TrackingServer.h"

namespace {

using services::HttpHost;

constexpr const char* kEventPagePrefix = "/tools/dist/";
constexpr const char* kAltarPagePrefix = "/2023/diabloDemo/dist/";
// What both kinds of page load: the map of Sanctuary and the bridge to the program.
constexpr const char* kCommonPagePrefix = "/common/";

int Fail(const std::string& message) {
  std::fprintf(stderr, "emberwatch-services: %s\n", message.c_str());
  return 1;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Blocks SIGINT and SIGTERM in every thread (so call before any starts).
sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

int ListEvents(const services::ServiceOptions& options) {
  const std::filesystem::path file = options.dataDir / services::EventStore::kFileName;
  if (!std::filesystem::exists(file)) {
    std::printf("no events received yet (no %s)\n", file.c_str());
    return 0;
  }
  std::string error;
  const std::unique_ptr<services::EventStore> store = services::EventStore::Open(file, error);
  if (!store) {
    return Fail(error);
  }
  std::fputs(store->ListLatest(options.eventLimit).c_str(), stdout);
  return 0;
}

services::HttpLimits Limits(const services::ServiceOptions& options) {
  services::HttpLimits limits;
  limits.connectionsPerAddress = options.connectionsPerAddress;
  limits.requestDeadline = std::chrono::milliseconds{options.requestDeadlineMs};
  limits.workers = options.httpWorkers;
  return limits;
}

// Starts `host` or says why not.
bool Serve(HttpHost& host, const services::ServiceOptions& options, int port, const char* what) {
  if (host.Start(options.bindAddress, port)) {
    return true;
  }
  Fail(std::string("cannot serve the ") + what + " on " + options.bindAddress + ":" + std::to_string(port));
  return false;
}

int Serve(const services::ServiceOptions& options, const sigset_t& signals) {
  std::string error;
  std::filesystem::create_directories(options.dataDir);
  const auto tls = services::LoadOrCreateLocalCa(options.dataDir, error);
  const auto publisher = tls ? services::LoadOrCreateLocalPublisher(options.dataDir, error) : std::nullopt;
  const auto schedule = schedule::ScheduleModel::Load(options.scheduleFile, error);
  const auto download = services::DownloadHost::Create(options.altarFile, config::AltarKey(), config::AltarIv(),
                                                       options.updateFile, error);
  const std::unique_ptr<services::EventStore> store =
      publisher && schedule && download
          ? services::EventStore::Open(options.dataDir / services::EventStore::kFileName, error, options.keepEvents)
          : nullptr;
  if (!store) {
    return Fail(error);
  }

  const services::HttpLimits limits = Limits(options);
  HttpHost api(std::make_unique<httplib::Server>(), limits);
  services::EventApi(*schedule, NowMs).Register(api.Server());
  HttpHost downloads(std::make_unique<httplib::Server>(), limits);
  download->Register(downloads.Server());
  HttpHost home(std::make_unique<httplib::Server>(), limits);
  services::HomeHost(options.version).Register(home.Server());
  HttpHost eventPages(std::make_unique<httplib::Server>(), limits);
  HttpHost altarPages(std::make_unique<httplib::SSLServer>(tls->serverCertificate.c_str(), tls->serverKey.c_str()),
                      limits);
  HttpHost trackingHttps(
      std::make_unique<httplib::SSLServer>(tls->serverCertificate.c_str(), tls->serverKey.c_str()), limits);
  services::TrackingServer tracking(*store);
  tracking.Register(trackingHttps.Server());
  const services::PageHost commonPages(options.webRoot, kCommonPagePrefix);
  if (!services::PageHost(options.webRoot, kEventPagePrefix).Register(eventPages.Server()) ||
      !services::PageHost(options.webRoot, kAltarPagePrefix).Register(altarPages.Server()) ||
      !commonPages.Register(eventPages.Server()) || !commonPages.Register(altarPages.Server())) {
    return Fail("no pages to serve in " + options.webRoot.string());
  }
  if (!Serve(api, options, options.apiPort, "event API") ||
      !Serve(downloads, options, options.downloadPort, "download host") ||
      !Serve(home, options, options.homePort, "home host") ||
      !Serve(eventPages, options, options.eventPagePort, "event pages") ||
      !Serve(altarPages, options, options.altarPagePort, "altar pages") ||
      !Serve(trackingHttps, options, options.trackingHttpsPort, "tracking HTTPS route")) {
    return 1;
  }
  if (!tracking.StartDatagrams(options.bindAddress, options.trackingDatagramPort, error)) {
    return Fail(error);
  }
  std::printf("emberwatch-services: serving on %s (CA certificate %s); Ctrl+C ends\n", options.bindAddress.c_str(),
              tls->caCertificate.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  services::InheritedSockets::Adopt();
  const sigset_t signals = TerminationSignals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments.front() == "--help") {
    std::fputs(services::ServiceUsage().c_str(), stdout);
    return 0;
  }
  std::string error;
  const auto options = services::ParseServiceOptions(arguments, error);
  if (!options) {
    std::fprintf(stderr, "emberwatch-services: %s\n%s", error.c_str(), services::ServiceUsage().c_str());
    return 2;
  }
  if (options->listEvents) {
    return ListEvents(*options);
  }
  return Serve(*options, signals);
}
