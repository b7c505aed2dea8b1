#include "SHostDialog.h"

#include "SApplication.h"
#include "WindowApi.h"

namespace toolkit {

int SHostDialog::DoModal(os::HWND owner) {
  result_.reset();
  // Above everything, as its owner may be (the bar is, over the game).
  if (Create(owner, os::WS_POPUP, os::WS_EX_TOPMOST, 0, 0, 0, 0) == 0) {
    return os::IDCANCEL;
  }
  os::SendMessage(Handle(), os::WM_INITDIALOG, 0, 0);
  CenterWindow();
  ShowWindow(os::SW_SHOW);
  const bool isEnded = SApplication::Instance()->Loop().RunUntil([this] { return result_.has_value(); });
  DestroyWindow();
  return isEnded ? *result_ : os::IDCANCEL;
}

void SHostDialog::EndDialog(int code) { result_ = code; }

void SHostDialog::OnClose() { EndDialog(os::IDCANCEL); }

}  // namespace toolkit
