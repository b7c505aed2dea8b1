#include "MainContextImpl.h"

#include <unistd.h>

#include <system_error>

#include "CefRuntime.h"
#include "ClientSchemeHandlerFactory.h"
#include "Config.h"
#include "ModulePath.h"

namespace cef {

namespace {

// The runtime's log and cache live with the program's other files, or in
// the user's folders when the executable's folder cannot be written.
std::filesystem::path RuntimeLogPath() { return os::WritableFolder(os::FolderKind::State) / "log" / "web.log"; }
std::filesystem::path CachePath() { return os::WritableFolder(os::FolderKind::Cache) / "tmp" / "webcache" / ""; }

browser::CefSettings RuntimeSettings() {
  browser::CefSettings settings;
  // The engine keeps its own sandbox; the runtime turns it off only where
  // the engine cannot run one (as root).
  settings.no_sandbox = false;
  settings.multi_threaded_message_loop = false;
  settings.windowless_rendering_enabled = true;
  settings.cache_path = CachePath().string();
  settings.log_file = RuntimeLogPath().string();
  settings.browser_subprocess_path = config::Browser();
  settings.engine_idle_seconds = config::BrowserIdleSeconds();
  settings.trusted_authorities_file = config::CaFile();
  return settings;
}

}  // namespace

MainContextImpl::MainContextImpl() = default;
MainContextImpl::~MainContextImpl() = default;

bool MainContextImpl::StartRuntime(const browser::CefMainArgs& args, browser::CefRefPtr<browser::CefApp> app,
                                   void* sandboxInfo) {
  TrimLogFile(ConsoleLogFilePath());
  TrimLogFile(RuntimeLogPath());
  // Both logs go to the log folder, which a fresh install does not have yet.
  std::error_code error;
  std::filesystem::create_directories(RuntimeLogPath().parent_path(), error);
  std::filesystem::create_directories(std::filesystem::path(ConsoleLogFilePath()).parent_path(), error);
  if (!browser::CefInitialize(args, RuntimeSettings(), std::move(app), sandboxInfo)) {
    return false;
  }
  RegisterLiveScheme();
  isInitialized_ = true;
  return true;
}

void MainContextImpl::StopRuntime() {
  browser::CefShutdown();
  isShutDown_ = true;
}

std::string MainContextImpl::ConsoleLogFilePath() {
  const std::string working = WorkingFolderPath();
  if (working.empty() || access(working.c_str(), W_OK) == 0) {
    return working + "log/console.log";
  }
  return (os::WritableFolder(os::FolderKind::State) / "log" / "console.log").string();
}

std::string MainContextImpl::WorkingFolderPath() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : (current / "").string();
}

void MainContextImpl::TrimLogFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxLogBytes) {
    std::filesystem::remove(path, error);
  }
}

}  // namespace cef
