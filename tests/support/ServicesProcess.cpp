#include "ServicesProcess.h"

#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "ReadFile.h"
#include "WaitFor.h"

namespace testing_support {

namespace {

constexpr std::chrono::seconds kFirstStartBudget{30};

}  // namespace

ServicesProcess::ServicesProcess(const std::string& binary, const std::filesystem::path& dataDir)
    : dataDir_(dataDir),
      apiPort_(ports_.Pick(SOCK_STREAM)),
      downloadPort_(ports_.Pick(SOCK_STREAM)),
      homePort_(ports_.Pick(SOCK_STREAM)),
      eventPagePort_(ports_.Pick(SOCK_STREAM)),
      altarPagePort_(ports_.Pick(SOCK_STREAM)),
      trackingHttpsPort_(ports_.Pick(SOCK_STREAM)),
      datagramPort_(ports_.Pick(SOCK_DGRAM)) {
  ports_.Release();
  std::vector<std::string> arguments = {binary, "--data-dir", dataDir.string()};
  for (const auto& [flag, port] : {std::pair{"--api-port", apiPort_}, {"--download-port", downloadPort_},
                                   {"--home-port", homePort_}, {"--event-page-port", eventPagePort_},
                                   {"--altar-page-port", altarPagePort_}, {"--tracking-https-port", trackingHttpsPort_},
                                   {"--tracking-udp-port", datagramPort_}}) {
    arguments.insert(arguments.end(), {flag, std::to_string(port)});
  }
  process_ = std::make_unique<ChildProcess>(std::move(arguments), Log());
}

ServicesProcess::~ServicesProcess() = default;

bool ServicesProcess::IsServing() const {
  // A first start in a fresh folder makes its keys, which a busy machine
  // can take many seconds over.
  return process_->IsStarted() &&
         WaitFor([&] { return ReadFile(Log()).find("serving on") != std::string::npos; }, kFirstStartBudget);
}

int ServicesProcess::Stop() { return process_->Stop(); }

}  // namespace testing_support
