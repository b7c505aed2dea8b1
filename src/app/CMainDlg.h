#pragma once

#include <memory>

#include "AutostartEntry.h"
#include "Clock.h"
#include "DesktopNotifier.h"
#include "EmberwatchMainDlg.h"
#include "EventReminder.h"
#include "SHostWnd.h"

namespace app {

// The main window: tells the player to keep the program running, owns the
// tray icon and its menu, creates the overlay bar, reminds of watched
// events' starts (once a second it hands the schedule to the reminder; the
// lead time is chosen in the tray menu), puts the program into the session's
// start or takes it out (a check item of the tray menu), and ends the
// program when closed.
// Hiding it (minimise button) leaves the program in the tray.
// UI thread only.
class CMainDlg : public toolkit::SHostWnd {
 public:
  CMainDlg();
  ~CMainDlg() override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;
  void OnClose() override;

 private:
  void OnInitDialog();
  bool OnTrayNotify(toolkit::EventArgs& event);
  void ShowTrayMenu();
  // The main window's line naming the hotkey; none while it is off.
  void ShowHotkeyHint();
  void OnCommand(os::WPARAM wParam);
  // The tray menu's "随系统启动": adds the program to the session's start, or takes it out.
  void ToggleStartAtLogin();
  void CheckReminders();
  bool IsHiddenOrMinimised() const;

  std::unique_ptr<ui::EmberwatchMainDlg> overlay_;
  os::SystemClock clock_;
  os::DesktopNotifier notifier_;
  ui::EventReminder reminder_;
  AutostartEntry autostart_;
};

}  // namespace app
