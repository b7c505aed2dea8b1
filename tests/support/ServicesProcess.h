#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "LoopbackPorts.h"

namespace testing_support {

// The emberwatch-services program (at `binary`) on free loopback ports with
// a data folder of its own; ended with SIGTERM when the object goes away.
class ServicesProcess {
 public:
  ServicesProcess(const std::string& binary, const std::filesystem::path& dataDir);
  ~ServicesProcess();
  ServicesProcess(const ServicesProcess&) = delete;
  ServicesProcess& operator=(const ServicesProcess&) = delete;

  // Waits (bounded) until it says it serves.
  bool IsServing() const;
  // The exit status after SIGTERM, -1 when it did not exit normally.
  int Stop();

  std::string ApiHost() const { return Host(apiPort_); }
  std::string DownloadHost() const { return Host(downloadPort_); }
  std::string HomeHost() const { return Host(homePort_); }
  std::string EventPageHost() const { return Host(eventPagePort_); }
  std::string AltarPageHost() const { return Host(altarPagePort_); }
  int DatagramPort() const { return datagramPort_; }
  int TrackingHttpsPort() const { return trackingHttpsPort_; }
  const std::filesystem::path& DataDir() const { return dataDir_; }
  std::filesystem::path Log() const { return dataDir_ / "services.log"; }

 private:
  static std::string Host(int port) { return "127.0.0.1:" + std::to_string(port); }

  std::filesystem::path dataDir_;
  LoopbackPorts ports_;  // picked, then let go for the services to bind
  int apiPort_;
  int downloadPort_;
  int homePort_;
  int eventPagePort_;
  int altarPagePort_;
  int trackingHttpsPort_;
  int datagramPort_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
