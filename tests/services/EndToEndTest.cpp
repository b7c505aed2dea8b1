// Emberwatch's data manager against the real emberwatch-services program:
// it polls the event API, decrypts the altar file and reports to the
// tracking server, whose database then holds the events.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Config.h"
#include "DiabloIVDataManager.h"
#include "EventStore.h"
#include "JsonText.h"
#include "MessageLoop.h"
#include "TempDir.h"
#include "TextConversion.h"
#include "TestClocks.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "ServiceDefaults.h"

extern char** environ;

namespace services {
namespace {

using testing_support::WaitFor;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A port of `type` that was free a moment ago.
int FreePort(int type) {
  const int probe = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// emberwatch-services on free loopback ports with a data folder of its own;
// ended with SIGTERM when the object goes away.
class ServicesProcess {
 public:
  explicit ServicesProcess(const std::filesystem::path& dataDir) : dataDir_(dataDir) {
    std::vector<std::string> arguments = {EMBERWATCH_SERVICES_BINARY, "--data-dir", dataDir.string()};
    for (const auto& [flag, port] : {std::pair{"--api-port", apiPort_}, {"--download-port", downloadPort_},
                                     {"--home-port", FreePort(SOCK_STREAM)}, {"--event-page-port", FreePort(SOCK_STREAM)},
                                     {"--altar-page-port", FreePort(SOCK_STREAM)},
                                     {"--tracking-https-port", FreePort(SOCK_STREAM)},
                                     {"--tracking-udp-port", datagramPort_}}) {
      arguments.insert(arguments.end(), {flag, std::to_string(port)});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ServicesProcess() { Stop(); }

  bool IsServing() const {
    return pid_ > 0 && WaitFor([&] { return ReadAll(Log()).find("serving on") != std::string::npos; });
  }
  // The exit status after SIGTERM, -1 when it did not exit normally.
  int Stop() {
    if (pid_ <= 0) {
      return -1;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string ApiHost() const { return "127.0.0.1:" + std::to_string(apiPort_); }
  std::string DownloadHost() const { return "127.0.0.1:" + std::to_string(downloadPort_); }
  int DatagramPort() const { return datagramPort_; }
  std::filesystem::path Log() const { return dataDir_ / "services.log"; }

 private:
  std::filesystem::path dataDir_;
  int apiPort_ = FreePort(SOCK_STREAM);
  int downloadPort_ = FreePort(SOCK_STREAM);
  int datagramPort_ = FreePort(SOCK_DGRAM);
  pid_t pid_ = -1;
};

TEST(EndToEndTest, DataManagerPollsDecryptsAndReportsToTheRealServices) {
  std::setlocale(LC_ALL, "C.UTF-8");
  testing_support::TempDir dataDir;
  testing_support::TempDir configDir;
  ServicesProcess services(dataDir.Path());
  ASSERT_TRUE(services.IsServing()) << ReadAll(services.Log());
  setenv("EMBERWATCH_TRACKING_ADDR", "127.0.0.1", 1);
  setenv("EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services.DatagramPort()).c_str(), 1);

  os::MessageLoop loop;
  const os::HWND target = os::CreateMessageWindow([](os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return os::LRESULT{0}; });
  os::ShowWindow(target, os::SW_SHOW);
  auto clock = std::make_shared<testing_support::ManualClock>();
  {
    data::DiabloIVDataManager manager({services.ApiHost(), services.DownloadHost(), config::AltarKey(),
                                       config::AltarIv(), configDir.Path(), clock});
    manager.SetTargetWindow(target);
    manager.Init();
    ASSERT_TRUE(WaitFor([&] {
      clock->AdvanceToNextSleep(std::chrono::milliseconds{10000});
      return manager.GetHelltideLeftTime() != data::kNoLeftTime;
    }));
    EXPECT_EQ(manager.GetLastFetchStatus(), 0);
    EXPECT_GT(manager.GetHelltideLeftTime(), 0);

    const auto served = jsontext::ParseJsonText(os::WideToAnsi(manager.GetPositionText()));
    const auto shipped = jsontext::ParseJsonText(ReadAll(std::filesystem::path(kDataFolder) / "altars.json"));
    ASSERT_TRUE(served && shipped);
    EXPECT_EQ(*served, *shipped);

    std::string error;
    const auto store = EventStore::Open(dataDir / EventStore::kFileName, error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(WaitFor([&] {
      const std::string listed = store->ListLatest(10);
      return listed.find("gearloft_request") != std::string::npos;
    }));
  }
  os::DestroyWindow(target);
  unsetenv("EMBERWATCH_TRACKING_ADDR");
  unsetenv("EMBERWATCH_TRACKING_UDP_PORT");
  EXPECT_EQ(services.Stop(), 0);
}

}  // namespace
}  // namespace services
