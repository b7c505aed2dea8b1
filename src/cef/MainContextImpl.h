#pragma once

#include <filesystem>
#include <string>

#include "CefApp.h"
#include "CefTypes.h"
#include "MainContext.h"

namespace cef {

// The process's browser runtime context: fills the runtime settings,
// starts and stops the runtime, keeps its two log files from growing
// without bound and registers the "live" scheme.
//
//   MainContextImpl context;
//   context.StartRuntime(args, CreateProcessApp(argc, argv), nullptr);
//   ... the message loop runs ...
//   context.StopRuntime();
//
// UI thread.
class MainContextImpl : public MainContext {
 public:
  // Logs the runtime writes beyond this size are deleted at the next start.
  static constexpr std::uintmax_t kMaxLogBytes = 2 * 1024 * 1024;

  MainContextImpl();
  ~MainContextImpl() override;

  // Trims the logs, starts the runtime with `app` (may be none) and
  // registers the "live" scheme. False when the runtime could not start:
  // the program goes on without pages.
  bool StartRuntime(const browser::CefMainArgs& args, browser::CefRefPtr<browser::CefApp> app, void* sandboxInfo);
  void StopRuntime();
  bool IsInitialized() const { return isInitialized_; }
  bool IsShutDown() const { return isShutDown_; }

  std::string ConsoleLogFilePath() override;
  std::string WorkingFolderPath() override;
  std::string StartPageUrl() override { return startPageUrl_; }

  // Deletes `path` when it is larger than kMaxLogBytes; any failure leaves it.
  static void TrimLogFile(const std::filesystem::path& path);

 private:
  const std::string startPageUrl_ = "About:blank";
  bool isInitialized_ = false;
  bool isShutDown_ = false;
};

}  // namespace cef
