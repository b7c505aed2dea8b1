#pragma once

#include <memory>
#include <string>

#include "InstanceLock.h"
#include "MainContextImpl.h"
#include "PageWindows.h"
#include "SApplication.h"

namespace app {

// Brings the toolkit up with the program's resources, controls and
// factories, in the order start-up needs, and takes the single-instance
// lock. One lives in main's frame for the whole run. UI thread only.
class SOUIEngine {
 public:
  explicit SOUIEngine(std::wstring imageDecoder);
  ~SOUIEngine();
  SOUIEngine(const SOUIEngine&) = delete;
  SOUIEngine& operator=(const SOUIEngine&) = delete;

  // Whether the renderer, the image decoder and the application exist; the
  // reason of a failure is logged.
  bool Init();
  void LoadToolkitResources();
  void InstallTooltipFactory();
  void RegisterCustomControls();
  void LoadProgramResources();
  // StartRuntime, then the instance lock. A second instance brings the
  // first one's main window forward and ends the process with 0 here.
  void StartBrowserRuntime(int argc, const char* const* argv, std::unique_ptr<os::InstanceLock>& lock);
  // Makes the browser runtime context and the loop that pumps it, and
  // starts the runtime for this process's kind (a failure leaves the
  // program without pages). Pages the runtime wants shown in windows of
  // their own (a page's source, the developer tools) open in PageWindows.
  void StartRuntime(int argc, const char* const* argv);
  // For tools that show pages in page windows beside or without the
  // program: Init, the resources and controls, then StartRuntime (no
  // tooltips, no instance lock). False, with the reason on standard error,
  // when the toolkit cannot start.
  bool StartForPageWindows(const char* const* argv);
  // Stops the browser runtime and releases the toolkit.
  void ReleaseEngine();

  toolkit::SApplication& App() { return *app_; }

 private:
  std::wstring imageDecoder_;
  std::unique_ptr<toolkit::SApplication> app_;
  std::unique_ptr<cef::MainContextImpl> context_;
  std::unique_ptr<ui::PageWindows> pageWindows_;
};

}  // namespace app
