#include "WinePrefix.h"

#include <spawn.h>
#include <sys/wait.h>

#include "Environment.h"
#include "ExecArguments.h"

namespace testing_support {

namespace {

std::vector<std::string> QuietWine(const std::filesystem::path& prefix) {
  return {"WINEPREFIX=" + prefix.string(), "WINEARCH=win64", "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// Runs `arguments` with `settings` in the test's environment (see
// EnvironmentWith) and waits for it; whether it exited with 0.
bool Run(std::vector<std::string> arguments, const std::vector<std::string>& settings) {
  std::vector<std::string> environment = EnvironmentWith(settings);
  const std::vector<char*> argv = os::ExecArguments(arguments);
  const std::vector<char*> envp = os::ExecArguments(environment);
  pid_t pid = -1;
  int status = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

WinePrefix::WinePrefix(const std::filesystem::path& made) : path_(folder_ / "prefix") {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy(made, path_,
           fs::copy_options::recursive | fs::copy_options::create_hard_links | fs::copy_options::copy_symlinks, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(made, error)) {
    if (entry.path().extension() == ".reg") {
      fs::remove(path_ / entry.path().filename(), error);
      fs::copy_file(entry.path(), path_ / entry.path().filename(), error);
    }
  }
  isReady_ = !error && fs::exists(path_ / "system.reg");
}

WinePrefix::~WinePrefix() {
  // Ends this prefix's server and every process that is still its client.
  Run({"wineserver", "-k"}, QuietWine(path_));
  Run({"wineserver", "-w"}, QuietWine(path_));
}

std::vector<std::string> WinePrefix::Environment() const { return QuietWine(path_); }

bool WinePrefix::Make(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // No display: wineboot shows nothing, and the prefix is the same for every
  // desktop.
  std::vector<std::string> settings = QuietWine(folder);
  settings.push_back("DISPLAY");
  return Run({"wineboot", "--init"}, settings) && Run({"wineserver", "-w"}, QuietWine(folder));
}

}  // namespace testing_support
