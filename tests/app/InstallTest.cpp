// The installed program: `cmake --install` of this build to a temporary
// prefix, checked as a desktop, a user and a package tool see it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Config.h"
#include "DesktopWindows.h"
#include "ProgramHarness.h"
#include "ReadFile.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "VersionCheck.h"
#include "WaitFor.h"
#include "XvfbServer.h"

namespace app {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WaitFor;
using Child = ProgramHarness::Child;

constexpr std::chrono::seconds kToolDeadline{120};
// A failing start ends at once; a wrong one would serve on until ended.
constexpr std::chrono::seconds kFailedStartDeadline{20};

const std::filesystem::path kSourceFolder = EMBERWATCH_SOURCE_DIR;

// The program file the name resolves to on $PATH; empty when there is none.
std::filesystem::path FindOnPath(const std::string& name) {
  std::stringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// Runs `arguments` to its end; its exit status (-1 when it did not end in
// time or was killed) and what it wrote to standard output and error.
struct RunResult {
  int status = -1;
  std::string output;
};

RunResult RunToEnd(const std::vector<std::string>& arguments, const TempDir& temp,
                   const std::vector<std::string>& environment = {},
                   std::chrono::milliseconds deadline = kToolDeadline) {
  static int runs = 0;
  Child child(arguments, temp / ("run-" + std::to_string(++runs) + ".log"), environment);
  RunResult run;
  run.status = child.WaitForExit(deadline);
  run.output = child.Output();
  return run;
}

// The keys of a desktop entry's "[Desktop Entry]" group.
std::map<std::string, std::string> DesktopEntryKeys(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(ReadFile(file));
  bool isInGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('[')) {
      isInGroup = line == "[Desktop Entry]";
    } else if (const std::size_t equals = line.find('='); isInGroup && equals != std::string::npos) {
      keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PngSize&, const PngSize&) = default;
};

// Width and height from the PNG's header chunk; zero when it is no PNG.
PngSize SizeOfPng(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return {};
  }
  const auto bigEndian = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return {bigEndian(16), bigEndian(20)};
}

// The variables in the README's table of settings, in its order.
std::vector<std::string> ReadmeSettings() {
  std::vector<std::string> variables;
  std::istringstream lines(ReadFile(kSourceFolder / "README.md"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("| `EMBERWATCH_")) {
      variables.push_back(line.substr(3, line.find('`', 3) - 3));
    }
  }
  return variables;
}

// An install of this build under a prefix of the test's own.
class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    const RunResult install =
        RunToEnd({"cmake", "--install", EMBERWATCH_BUILD_DIR, "--prefix", prefix_.string()}, temp_);
    ASSERT_EQ(install.status, 0) << install.output;
  }

  std::filesystem::path Installed(const std::filesystem::path& path) const { return prefix_ / path; }

  enum class Kept { kOutput, kError };

  // The installed emberwatch with `arguments`, without a display; only the
  // kept stream is read, the other is dropped.
  RunResult RunProgram(const std::vector<std::string>& arguments, Kept kept) const {
    const std::string dropped = kept == Kept::kOutput ? "2>/dev/null" : ">/dev/null";
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" " + dropped, "sh",
                                        Installed("bin/emberwatch").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, temp_, {"PATH=/usr/bin:/bin", "HOME=" + temp_.Path().string()});
  }

  // A folder for the services' certificates and events.
  std::filesystem::path ServicesFolder() const {
    std::filesystem::create_directories(temp_ / "services");
    return temp_ / "services";
  }

  TempDir temp_;
  std::filesystem::path prefix_ = temp_ / "prefix";
};

TEST_F(InstallTest, LaysOutTheProgramItsServicesAndTheirData) {
  for (const char* program : {"bin/emberwatch", "bin/emberwatch-services"}) {
    EXPECT_EQ(access(Installed(program).c_str(), X_OK), 0) << program;
  }
  for (const char* file : {"share/applications/emberwatch.desktop", "share/emberwatch/data/schedule.json",
                           "share/emberwatch/data/altars.json", "share/emberwatch/web/tools/dist/index.html",
                           "share/emberwatch/web/2023/diabloDemo/dist/index.html",
                           "share/emberwatch/web/common/bridge.js", "share/doc/emberwatch/copyright"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(Installed(file))) << file;
  }
}

TEST_F(InstallTest, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
  const std::filesystem::path entry = Installed("share/applications/emberwatch.desktop");
  const std::map<std::string, std::string> keys = DesktopEntryKeys(entry);
  EXPECT_EQ(keys.at("Type"), "Application");
  EXPECT_EQ(keys.at("Name"), "Emberwatch");
  EXPECT_FALSE(keys.at("Comment").empty());
  EXPECT_EQ(keys.at("Categories"), "Game;Utility;");
  EXPECT_EQ(access(Installed("bin/" + keys.at("Exec")).c_str(), X_OK), 0) << keys.at("Exec");
  EXPECT_TRUE(std::filesystem::exists(Installed("share/icons/hicolor/scalable/apps/" + keys.at("Icon") + ".svg")));

  if (FindOnPath("desktop-file-validate").empty()) {
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  }
  const RunResult validate = RunToEnd({"desktop-file-validate", entry.string()}, temp_);
  EXPECT_EQ(validate.status, 0) << validate.output;
  // Hints are allowed: two main categories are what the entry asks for.
  EXPECT_EQ(validate.output.find("error:"), std::string::npos) << validate.output;
  EXPECT_EQ(validate.output.find("warning:"), std::string::npos) << validate.output;
}

TEST_F(InstallTest, IconsAreTheLogoAtTheSizesOfTheirFolders) {
  const std::filesystem::path theme = Installed("share/icons/hicolor");
  EXPECT_EQ(ReadFile(theme / "scalable/apps/emberwatch.svg"), ReadFile(kSourceFolder / "src/res/image/icon_logo.svg"));
  for (const std::uint32_t size : {48u, 128u, 256u}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(SizeOfPng(theme / folder / "apps/emberwatch.png"), (PngSize{size, size})) << folder;
  }
}

TEST_F(InstallTest, VersionIsTheProgramsOwnAndThePackages) {
  const RunResult version = RunProgram({"--version"}, Kept::kOutput);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "emberwatch " + std::string(update::kOwnVersion) + "\n");
  EXPECT_EQ(update::kOwnVersion, EMBERWATCH_PROJECT_VERSION);
}

TEST_F(InstallTest, HelpListsEverySettingWithItsDefaultAndNoKey) {
  const RunResult help = RunProgram({"--help"}, Kept::kOutput);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("emberwatch " + std::string(update::kOwnVersion) + "\nusage: emberwatch"));
  std::vector<std::string> listed;
  for (const config::SettingInfo& setting : config::AllSettings()) {
    listed.push_back(setting.variable);
    EXPECT_NE(help.output.find("\n  " + std::string(setting.variable) + "\n"), std::string::npos) << setting.variable;
    const bool isShown = help.output.find(std::string("default: ") + setting.buildDefault + "\n") != std::string::npos;
    EXPECT_EQ(isShown, setting.secrecy == config::Secrecy::kPlain && *setting.buildDefault != '\0')
        << setting.variable;
    if (setting.secrecy == config::Secrecy::kSecret) {
      EXPECT_EQ(help.output.find(setting.buildDefault), std::string::npos) << setting.variable;
    }
  }
  EXPECT_EQ(listed, ReadmeSettings()) << "the README's table of settings and the program's differ";
  EXPECT_NE(help.output.find("Ctrl+Shift+E"), std::string::npos) << "the hotkey";
  EXPECT_NE(help.output.find("setting hotkey in section [emberwatch]"), std::string::npos);
}

TEST_F(InstallTest, UnknownArgumentsGetTheUsageOnStandardErrorAndStatus2) {
  const std::vector<std::vector<std::string>> refused = {{"--bogus"}, {"-v"}, {"--version", "--help"}, {""}};
  for (const std::vector<std::string>& arguments : refused) {
    const RunResult error = RunProgram(arguments, Kept::kError);
    EXPECT_EQ(error.status, 2) << arguments.front();
    EXPECT_TRUE(error.output.starts_with("usage: emberwatch")) << error.output;
    const RunResult output = RunProgram(arguments, Kept::kOutput);
    EXPECT_EQ(output.output, "") << arguments.front();
  }
}

TEST_F(InstallTest, InstalledServicesServeTheInstalledPages) {
  const std::filesystem::path page = Installed("share/emberwatch/web/tools/dist/installed-copy.txt");
  std::ofstream(page) << "installed";
  testing_support::ServicesProcess services(Installed("bin/emberwatch-services").string(), ServicesFolder());
  ASSERT_TRUE(services.IsServing()) << ReadFile(services.Log());

  httplib::Client client("http://" + services.EventPageHost());
  const httplib::Result answer = client.Get("/tools/dist/installed-copy.txt");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "installed");
}

TEST_F(InstallTest, InstalledServicesReadTheInstalledSchedule) {
  const std::filesystem::path schedule = Installed("share/emberwatch/data/schedule.json");
  std::ofstream(schedule, std::ios::trunc) << "{";
  const RunResult services = RunToEnd(
      {Installed("bin/emberwatch-services").string(), "--data-dir", ServicesFolder().string()}, temp_, {},
      kFailedStartDeadline);
  EXPECT_EQ(services.status, 1);
  EXPECT_NE(services.output.find(schedule.string()), std::string::npos) << services.output;
}

TEST_F(InstallTest, DebianPackageNamesItsLibrariesAndBrowserAndPassesLintian) {
  for (const char* tool : {"cpack", "dpkg-shlibdeps", "dpkg-deb", "lintian"}) {
    if (FindOnPath(tool).empty()) {
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  const std::filesystem::path packages = temp_ / "packages";
  const RunResult pack = RunToEnd({"cpack", "-G", "DEB", "--config", EMBERWATCH_BUILD_DIR "/CPackConfig.cmake", "-B",
                                   packages.string()},
                                  temp_);
  ASSERT_EQ(pack.status, 0) << pack.output;
  std::filesystem::path package;
  for (const auto& file : std::filesystem::directory_iterator(packages)) {
    if (file.path().filename().string().starts_with("emberwatch_" + std::string(update::kOwnVersion) + "_") &&
        file.path().extension() == ".deb") {
      package = file.path();
    }
  }
  ASSERT_FALSE(package.empty()) << pack.output;

  const RunResult fields = RunToEnd({"dpkg-deb", "--field", package.string(), "Depends", "Recommends"}, temp_);
  EXPECT_EQ(fields.status, 0);
  for (const char* dependency : {"libcurl4", "libcairo2", "libx11-6", "libsqlite3-0", "libssl3"}) {
    EXPECT_NE(fields.output.find(dependency), std::string::npos) << fields.output;
  }
  // The art is drawn when the program is built, not when it runs.
  EXPECT_EQ(fields.output.find("librsvg"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("Recommends: chromium-headless-shell"), std::string::npos) << fields.output;

  const RunResult lint = RunToEnd({"lintian", package.string()}, temp_);
  EXPECT_EQ(lint.status, 0) << lint.output;
  EXPECT_EQ(("\n" + lint.output).find("\nE: "), std::string::npos) << lint.output;
}

// The installed program starts on a desktop against the installed services,
// shows its main window with the class the desktop entry names, and ends
// cleanly on SIGTERM.
TEST_F(InstallTest, InstalledProgramStartsAndEndsCleanly) {
  testing_support::ServicesProcess services(Installed("bin/emberwatch-services").string(), ServicesFolder());
  ASSERT_TRUE(services.IsServing()) << ReadFile(services.Log());
  const testing_support::XvfbServer desktop(testing_support::XvfbServer::WindowManager::kOpenbox);
  ASSERT_TRUE(desktop.IsRunning());
  std::filesystem::create_directories(temp_ / "runtime");
  std::filesystem::permissions(temp_ / "runtime", std::filesystem::perms::owner_all);
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"EMBERWATCH_API_HOST", services.ApiHost()},
      {"EMBERWATCH_DOWNLOAD_HOST", services.DownloadHost()},
      {"EMBERWATCH_HOME_HOST", services.HomeHost()},
      {"EMBERWATCH_EVENT_PAGE_HOST", services.EventPageHost()},
      {"EMBERWATCH_ALTAR_PAGE_HOST", services.AltarPageHost()},
      {"EMBERWATCH_TRACKING_ADDR", "127.0.0.1"},
      {"EMBERWATCH_TRACKING_UDP_PORT", std::to_string(services.DatagramPort())},
      {"EMBERWATCH_TRACKING_HTTPS_PORT", std::to_string(services.TrackingHttpsPort())},
      {"EMBERWATCH_CA_FILE", (services.DataDir() / "ca.pem").string()},
      {"XDG_RUNTIME_DIR", (temp_ / "runtime").string()},
      {"XDG_CONFIG_HOME", (temp_ / "config").string()},
      {"XDG_STATE_HOME", (temp_ / "state").string()},
      {"XDG_CACHE_HOME", (temp_ / "cache").string()},
  };
  // This test's own process: the program inherits them.
  for (const auto& [name, value] : settings) {
    setenv(name.c_str(), value.c_str(), 1);
  }
  const std::string entryClass =
      DesktopEntryKeys(Installed("share/applications/emberwatch.desktop")).at("StartupWMClass");
  const std::wstring windowClass(entryClass.begin(), entryClass.end());
  const auto windows = os::DesktopWindows::Open();
  ASSERT_NE(windows, nullptr);

  testing_support::ChildProcess program({Installed("bin/emberwatch").string()}, temp_ / "program.log");
  ASSERT_TRUE(program.IsStarted());
  const bool isShown =
      WaitFor([&] { return windows->FindWindow(windowClass, L"Emberwatch") != 0; }, std::chrono::seconds{30});
  EXPECT_TRUE(isShown) << ReadFile(temp_ / "program.log");
  EXPECT_EQ(program.Stop(), 0) << ReadFile(temp_ / "program.log");
}

}  // namespace
}  // namespace app
