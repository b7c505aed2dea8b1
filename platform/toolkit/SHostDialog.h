#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "SHostWnd.h"

namespace toolkit {

// A host window run as a modal dialog: DoModal shows it and runs a nested
// loop (timers, posted messages and other windows keep working) until
// EndDialog, then destroys the window and returns the code.
//
//   UpdateDialog dialog;                 // derives from SHostDialog
//   const int code = dialog.DoModal(owner);
//
// Loop thread only.
class SHostDialog : public SHostWnd {
 public:
  using SHostWnd::SHostWnd;

  // The code given to EndDialog; IDCANCEL when the window could not be made
  // or a quit request ended the program's loop meanwhile. `exStyle` as for
  // Create (WS_EX_TOPMOST keeps it above a game that is brought forward).
  int DoModal(os::HWND owner, std::uint32_t exStyle = 0);
  void EndDialog(int code);

 protected:
  // WM_CLOSE ends the dialog with IDCANCEL.
  void OnClose() override;

 private:
  std::optional<int> result_;
};

}  // namespace toolkit
