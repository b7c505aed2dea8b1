#pragma once

#include <memory>
#include <string>

#include "InstanceLock.h"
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
  // The browser runtime comes with the web view; this step then takes the
  // instance lock. A second instance brings the first one's main window
  // forward and ends the process with 0 here.
  void StartBrowserRuntime(std::unique_ptr<os::InstanceLock>& lock);

  toolkit::SApplication& App() { return *app_; }

 private:
  std::wstring imageDecoder_;
  std::unique_ptr<toolkit::SApplication> app_;
};

}  // namespace app
