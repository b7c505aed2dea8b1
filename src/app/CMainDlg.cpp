#include "CMainDlg.h"

#include <cstdlib>

#include "DesktopWindows.h"
#include "EventTrayNotify.h"
#include "NamedIds.h"
#include "SMenu.h"
#include "WindowApi.h"

namespace app {

namespace {

constexpr std::uint32_t kOverlayStyle = 0x02010000;
constexpr int kOverlayWidth = 560;
constexpr int kOverlayHeight = 125;
constexpr int kMenuScale = 100;
// The tray menu's items.
constexpr os::WPARAM kOpenMainWindow = 1;
constexpr os::WPARAM kExit = 2;

}  // namespace

CMainDlg::CMainDlg() : SHostWnd("LAYOUT:XML_MAINWND") {
  MapCommand("btn_min", [this] { ShowWindow(os::SW_HIDE); });
  MapCommand("btn_close", [this] { OnClose(); });
}

CMainDlg::~CMainDlg() = default;

bool CMainDlg::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM, os::LRESULT& result) {
  result = 0;
  switch (message) {
    case os::WM_INITDIALOG:
      OnInitDialog();
      return true;
    case os::WM_COMMAND:
      OnCommand(wParam);
      return true;
    default:
      return false;
  }
}

void CMainDlg::OnInitDialog() {
  overlay_ = std::make_unique<ui::EmberwatchMainDlg>();
  overlay_->Create(0, kOverlayStyle, os::WS_EX_TOPMOST, 0, 0, kOverlayWidth, kOverlayHeight);
  overlay_->ShowWindow(os::SW_HIDE);
  os::SendMessage(overlay_->Handle(), os::WM_INITDIALOG, 0, 0);
  if (toolkit::SWindow* tray = GetRoot() != nullptr ? GetRoot()->FindChildByID(kTrayIconId) : nullptr) {
    tray->SubscribeEvent(emberwatch::kEventTrayNotify,
                         [this](toolkit::EventArgs& event) { return OnTrayNotify(event); });
  }
}

// The close path: the window (and with it the tray icon) and the bar go, and
// the process ends at once.
void CMainDlg::OnClose() {
  DestroyWindow();
  if (overlay_) {
    overlay_->ShowWindow(os::SW_HIDE);
    overlay_.reset();
  }
  std::exit(0);
}

bool CMainDlg::OnTrayNotify(toolkit::EventArgs& event) {
  const auto& notice = static_cast<const emberwatch::EventTrayNotify&>(event);
  if (notice.lParam == os::WM_LBUTTONDOWN) {
    if (IsHiddenOrMinimised()) {
      ShowWindow(os::SW_RESTORE);
    }
  } else if (notice.lParam == os::WM_RBUTTONDOWN) {
    ShowTrayMenu();
  }
  return true;
}

void CMainDlg::ShowTrayMenu() {
  toolkit::SMenu menu;
  if (!menu.LoadMenu("SMENU:menu_tray")) {
    return;
  }
  os::POINT cursor;
  const auto desktop = os::DesktopWindows::Open();
  if (!desktop || !desktop->GetCursorPos(cursor)) {
    return;
  }
  desktop->SetForegroundWindow(Handle());
  menu.TrackPopupMenu(0, cursor.x, cursor.y, Handle(), kMenuScale);
}

void CMainDlg::OnCommand(os::WPARAM wParam) {
  if ((wParam >> 16) != 0) {
    return;
  }
  if (wParam == kOpenMainWindow) {
    ShowWindow(os::SW_RESTORE);
  } else if (wParam == kExit) {
    os::PostMessage(Handle(), os::WM_CLOSE, 0, 0);
  }
}

bool CMainDlg::IsHiddenOrMinimised() const {
  if (!IsWindowVisible()) {
    return true;
  }
  const auto desktop = os::DesktopWindows::Open();
  return desktop && desktop->IsIconic(Handle());
}

}  // namespace app
