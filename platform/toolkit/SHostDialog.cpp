#include "SHostDialog.h"

#include "SApplication.h"
#include "WindowApi.h"

namespace toolkit {

int SHostDialog::DoModal(os::HWND owner, std::uint32_t exStyle) {
  result_.reset();
  if (Create(owner, os::WS_POPUP, exStyle, 0, 0, 0, 0) == 0) {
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
