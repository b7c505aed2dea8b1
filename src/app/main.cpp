#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "CMainDlg.h"
#include "CommandLine.h"
#include "Config.h"
#include "DiabloIVDataManager.h"
#include "InstanceLock.h"
#include "LocalServices.h"
#include "ModulePath.h"
#include "SOUIEngine.h"
#include "TerminationWatch.h"
#include "ToolkitLog.h"
#include "Translation.h"
#include "WindowApi.h"

namespace {

// Relative paths (settings, logs) are the executable's folder's.
void EnterExecutableFolder() {
  std::error_code error;
  std::filesystem::current_path(os::ExecutableFolder(), error);
}

// Without a display there is no message box to show: the failure goes to
// the terminal.
int ToolkitStartFailed() {
  std::fprintf(stderr, "%s\n", os::Translate("错误: 无法正常初使化SOUI").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const app::CommandLine commandLine(argc, argv);
  if (!commandLine.IsStart()) {
    return commandLine.Answer(stdout, stderr);
  }
  std::setlocale(LC_ALL, "");
  os::BindTranslations(os::TranslationsFolder());
  app::TerminationWatch termination;
  EnterExecutableFolder();
  for (const std::string& problem : config::Problems()) {
    std::fprintf(stderr, "emberwatch: %s\n", problem.c_str());
  }

  app::SOUIEngine engine(L"imgdecoder-gdip");
  if (!engine.Init()) {
    return ToolkitStartFailed();
  }
  engine.LoadToolkitResources();
  engine.InstallTooltipFactory();
  engine.RegisterCustomControls();
  engine.LoadProgramResources();
  std::unique_ptr<os::InstanceLock> instanceLock;
  engine.StartBrowserRuntime(argc, argv, instanceLock);
  // Only the instance that holds the lock gets this far, so one set runs.
  // Static, so that the close path's exit ends them too (and waits for them).
  const auto log = [](std::string_view line) { data::DiabloIVDataManager::GetInstance().GetLog().Write(line); };
  static const auto localServices = app::LocalServices::StartIfNeeded(log);
  if (localServices) {
    localServices->WatchForEnd(engine.App().Loop(), log);
  }

  auto mainWindow = std::make_unique<app::CMainDlg>();
  // At the layout's size; centred below.
  if (mainWindow->Create(0, 0, 0, 0, 0, 0, 0) == 0) {
    toolkit::ToolkitLog("Emberwatch", "main", "cannot create the main window");
    return 0;
  }
  os::SendMessage(mainWindow->Handle(), os::WM_INITDIALOG, 0, 0);
  mainWindow->CenterWindow();
  mainWindow->ShowWindow(os::SW_SHOW);
  // Ctrl+C or a stop request takes the close path, as the tray's exit item does.
  termination.Start([hwnd = mainWindow->Handle()] { os::PostMessage(hwnd, os::WM_CLOSE, 0, 0); });

  const int exitCode = engine.App().Run();
  mainWindow.reset();
  return exitCode;
}
