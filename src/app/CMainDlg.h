#pragma once

#include <memory>

#include "EmberwatchMainDlg.h"
#include "SHostWnd.h"

namespace app {

// The main window: tells the player to keep the program running, owns the
// tray icon and its menu, creates the overlay bar, and ends the program
// when closed. Hiding it (minimise button) leaves the program in the tray.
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
  void OnCommand(os::WPARAM wParam);
  bool IsHiddenOrMinimised() const;

  std::unique_ptr<ui::EmberwatchMainDlg> overlay_;
};

}  // namespace app
